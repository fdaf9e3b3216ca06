#pragma once
// A long read of the base spread over a few threads: the messages first to last cut into
// blocks of consecutive positions, each block's output made on a worker's thread into a
// string of its own, and the blocks taken strictly in order, one at a time. Memory stays
// fixed: a block a thread.
#include <functional>
#include <memory>
#include <string>
#include <vector>

/// A place in a block's text where the caller puts what only it can know, having taken the
/// blocks before (mbox: the thread's headers), with what the worker found for it.
struct BlockPlace {
    unsigned position;  // the message's
    std::size_t at;     // in the text
    std::string found;
};

/// What one block gave: its output and what the command counts.
struct BlockOutput {
    unsigned first = 0, last = 0;  // the block's positions
    std::string text;
    std::vector<BlockPlace> places;  // in order of position
    unsigned counted = 0;
    bool flagged = false;
};

/// The work of one thread: fills a block's output from its messages. Each thread has its
/// own, so it may keep buffers and readers between blocks.
using BlockWork = std::function<void(BlockOutput&)>;

/// Work that costs more than its reading (formatting, a regular expression) is worth the
/// threads; a scan as fast as the reads is not.
constexpr unsigned block_threads = 4;

/// Runs the blocks of first..last on at most most_threads threads, each on a BlockWork that
/// make_work built for its thread, and calls take for each in order of position, never two at
/// once, on the thread that made the block (so take's writes reach the system from where the
/// block's text lies). A failure in a block, or in a take, is thrown from here, after the
/// blocks before it were taken. No more threads than the processors the process may run on;
/// a range of one block, or a process kept to one processor, runs on the caller's thread.
void run_in_blocks(unsigned first, unsigned last, unsigned most_threads,
                   const std::function<BlockWork()>& make_work,
                   const std::function<void(BlockOutput&)>& take);
