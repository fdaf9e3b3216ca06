// Runs read on a thread of their own reach the writer in order, a reading failure after the
// runs before it, and a writing failure stops the reading without waiting for it to end.
#include "util/read_ahead.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

using Reader = std::function<void(const std::function<void(int&)>&)>;

/// Hands over 1 to count, then fails when fail is set.
Reader counting_to(int count, bool fail = false, int* handed_over = nullptr) {
    return [=](const std::function<void(int&)>& hand_over) {
        for (int n = 1; n <= count; ++n) {
            int item = n;
            hand_over(item);
            if (handed_over) *handed_over = n;
        }
        if (fail) throw std::runtime_error("unreadable");
    };
}

TEST(ReadAhead, EveryItemInOrderAndAReadingFailureAfterThem) {
    for (const bool fail : {false, true}) {
        std::vector<int> written;
        const auto run = [&] {
            read_ahead<int>(counting_to(50, fail), [&](int& n) { written.push_back(n); });
        };
        if (fail)
            EXPECT_THROW(run(), std::runtime_error);
        else
            run();
        ASSERT_EQ(written.size(), 50u) << fail;
        for (int n = 1; n <= 50; ++n) EXPECT_EQ(written[n - 1], n);
    }
}

TEST(ReadAhead, AWritingFailureStopsTheReadingOneItemAhead) {
    int handed_over = 0;
    std::vector<int> written;
    EXPECT_THROW(read_ahead<int>(counting_to(1000, false, &handed_over),
                                 [&](int& n) {
                                     if (n == 3) throw std::runtime_error("disk full");
                                     written.push_back(n);
                                 }),
                 std::runtime_error);
    EXPECT_EQ(written, (std::vector<int>{1, 2}));
    // The reader was held one item ahead of the writer, and stopped there.
    EXPECT_LE(handed_over, 4);
}

}  // namespace
