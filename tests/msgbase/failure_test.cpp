/*
 * Checks how a FileFailure becomes words: built by refusal_failure it answers with the refusal's
 * text, built by call_failure with a text for the errno, and left empty with no reason, in step
 * with failed().
 */
#include "msgbase/failure.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <string>

// Every refusal has words of its own: one added to the list without them would reach the
// operator as an empty reason.
TEST(FailureWords, EveryRefusalIsWordedOnce) {
    std::set<std::string> seen;
    // Walks the refusals by value, so these two must stay the first and the last, with no gaps
    // between them; a refusal placed outside them is not looked at.
    for (int n = static_cast<int>(FileRefusal::compress_unfinished);
         n <= static_cast<int>(FileRefusal::not_ordinary_file); ++n) {
        const std::string words = refusal_words(static_cast<FileRefusal>(n), "X");
        SCOPED_TRACE(n);
        EXPECT_FALSE(words.empty());
        // The insert gives false when an earlier refusal has the same words.
        EXPECT_TRUE(seen.insert(words).second) << words;
    }
}

TEST(FailureWords, AReasonComesFromTheRefusalOrTheErrno) {
    struct Case {
        FileFailure failure;
        std::string reason;
    };
    const Case cases[] = {
        {call_failure(EIO, "/b/pcplus.hdr"), "the disk reported an error"},
        {call_failure(ENOENT, "/b/pcplus.hdr"), "no such file or directory"},
        {refusal_failure(FileRefusal::base_full), "the message base already holds 65,535 messages"},
        {refusal_failure(FileRefusal::owner_not_given, FileStep::copying, "user bbs, group bbs"),
         "the message files belong to user bbs, group bbs, and this user may not give new "
         "files that owner"},
        {FileFailure{}, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.failure.reason(), c.reason);
        EXPECT_EQ(c.failure.failed(), !c.reason.empty()) << c.reason;
    }
    EXPECT_EQ(sentence_start(refusal_words(FileRefusal::text_file_too_long)),
              "The message text file would pass 2 GB");
}
