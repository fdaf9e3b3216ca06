// Carrying a board's late messages into the new pair when the old header file cannot be
// looked at.
#include <gtest/gtest.h>

#include "msgbase/compress_late_arrivals.h"
#include "support/failing_ops.h"
#include "support/temp_base.h"

namespace {

TEST(LateArrivals, AFailedLookAtTheOldHeaderFileIsTakenAgainOrCountedAsNotCarried) {
    const struct {
        int failing_looks;
        unsigned carried_over, not_carried, new_count;
    } cases[] = {
        {3, 1, 0, 3},   // answers again later: the board's third message is carried
        {-1, 0, 1, 2},  // never answers: not "nothing new", but a message not carried
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("failing looks " + std::to_string(c.failing_looks));
        // The copies hold the first two messages; the board wrote a third into the old files.
        TempBase old_pair, new_pair;
        old_pair.write_numbered(3);
        new_pair.write_numbered(2);
        old_pair.open();
        new_pair.open();
        const auto copied_text = static_cast<off_t>(new_pair.bytes(text_file_name).size());
        const CopiedExtent copied{2, 0, copied_text, 2, copied_text};
        UnseeableFileOps ops;
        ops.fd = old_pair.base.header_file;
        ops.failing_looks = c.failing_looks;
        LateArrivals outcome;
        carry_late_arrivals(old_pair.base, new_pair.base, copied, ops, outcome);
        EXPECT_EQ(outcome.carried_over, c.carried_over);
        EXPECT_EQ(outcome.not_carried, c.not_carried);
        EXPECT_EQ(new_pair.base.message_count, c.new_count);
    }
}

}  // namespace
