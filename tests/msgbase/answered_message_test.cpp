// Which message a reply answers: the number when it still names the answered message, else
// the addressee's nearest earlier message on the same subject.
#include "msgbase/answered_message.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

MessageHeader message(const char* from, const char* to, const char* re) {
    MessageHeader header;
    set_header_text(header.from, from);
    set_header_text(header.to, to);
    set_header_text(header.re, re);
    return header;
}

TEST(AnsweredMessage, PrefixesAndAgreeingSubjects) {
    EXPECT_EQ(reply_prefix_number("(12)-Modem help"), 12u);
    for (const char* none : {"Modem help", "(12)Modem", "()-x", "(1a)-x", "(1234567)-x", "(12"})
        EXPECT_FALSE(reply_prefix_number(none)) << none;
    EXPECT_EQ(subject_without_prefixes("(12)-(5)-Modem help"), "Modem help");
    EXPECT_EQ(subject_without_prefixes("(12)-"), "");
    EXPECT_TRUE(
        subjects_agree("(9)-Modem help wanted for a very lo", "Modem help wanted for a very long"));
    EXPECT_TRUE(subjects_agree("(9)-(3)-Modem", "(3)-Modem help"));
    EXPECT_FALSE(subjects_agree("(9)-Modem help", "Modem hello"));
    EXPECT_FALSE(subjects_agree("(9)-modem help", "Modem help"));
}

TEST(AnsweredMessage, NumberFirstThenTheAddresseesNearestEarlierMessage) {
    const std::vector<MessageHeader> base = {
        message("BOB", "ALL", "Modem help"),             // 1
        message("CAROL", "ALL", "Modem help"),           // 2
        message("BOB", "ALL", "Other things"),           // 3
        message("ALICE", "BOB", "(1)-Modem help"),       // 4: number and subject agree
        message("ALICE", "BOB", "(2)-Modem help"),       // 5: 2 agrees too: the number wins
        message("ALICE", "BOB", "(3)-Modem help"),       // 6: 3 is on another subject: BOB's 1
        message("ALICE", "CAROL", "(40)-Modem help"),    // 7: 40 is not earlier: CAROL's 2
        message("ALICE", "DAVE", "(3)-Modem help"),      // 8: DAVE wrote nothing
        message("BOB", "ALICE", "(99)-(1)-Modem help"),  // 9: ALICE's nearest, 8
        message("ALICE", "BOB", "Modem help"),           // 10: no prefix, no reply
        message("ALICE", "BOB", "(11)-Modem help"),      // 11: names itself: BOB's nearest, 9
    };
    const std::size_t expected[] = {0, 0, 0, 1, 2, 1, 2, 0, 8, 0, 9};
    AnsweredMessages answers;
    for (std::size_t position = 1; position <= base.size(); ++position) {
        const auto found = answers.find(base[position - 1]);
        EXPECT_EQ(found.value_or(0), expected[position - 1]) << position;
        EXPECT_EQ(answered_message(base, position).value_or(0), expected[position - 1]) << position;
        answers.add(base[position - 1]);
    }
    EXPECT_FALSE(answered_message(base, 0));
    EXPECT_FALSE(answered_message(base, base.size() + 1));
}

}  // namespace
