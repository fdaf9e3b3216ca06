// Blocks made on several threads come back in order, each once, and a failure stops the
// run at its own block with the blocks before it taken.
#include "util/message_blocks.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

// run_in_blocks receives this function itself, not its result, and gets its work by calling it.
// The work writes to nothing but its own block, so threads share no state through it.
BlockWork positions_listed() {
    return [](BlockOutput& block) {
        for (unsigned n = block.first; n <= block.last; ++n) block.text += std::to_string(n) + ",";
    };
}

TEST(MessageBlocks, EveryPositionOnceInOrder) {
    // A block holds 512 positions, so these lengths fall just below, on and just past one block.
    // 5000 makes nine full blocks and one of 392.
    for (const unsigned last : {1U, 511U, 512U, 513U, 5000U}) {
        std::string taken, expected;
        run_in_blocks(1, last, block_threads, positions_listed,
                      [&](BlockOutput& block) { taken += block.text; });
        for (unsigned n = 1; n <= last; ++n) expected += std::to_string(n) + ",";
        EXPECT_EQ(taken, expected) << last;
    }
}

TEST(MessageBlocks, AFailureIsThrownAtItsBlockAfterTheBlocksBefore) {
    const auto failing_at = [](unsigned bad) {
        return [bad]() -> BlockWork {
            return [bad](BlockOutput& block) {
                // Position 3000 lies in the block from 2561 to 3072, so that whole block fails.
                if (block.first <= bad && bad <= block.last) throw std::runtime_error("unreadable");
                block.text = std::to_string(block.first);
            };
        };
    };
    std::string taken;
    EXPECT_THROW(run_in_blocks(1, 5000, block_threads, failing_at(3000),
                               [&](BlockOutput& block) { taken += block.text + " "; }),
                 std::runtime_error);
    std::string expected;
    // The blocks that end before 3000 start at 1, 513, 1025, 1537 and 2049.
    for (unsigned first = 1; first + 511 < 3000; first += 512)
        expected += std::to_string(first) + " ";
    EXPECT_EQ(taken, expected);

    // A take that throws stops the workers too.
    unsigned takes = 0;
    EXPECT_THROW(run_in_blocks(1, 5000, block_threads, positions_listed,
                               [&](BlockOutput&) {
                                   if (++takes == 3) throw std::runtime_error("output full");
                               }),
                 std::runtime_error);
    // No block is taken after the throw, even if workers had finished more.
    EXPECT_EQ(takes, 3U);
}

}  // namespace
