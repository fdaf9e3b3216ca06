#include "util/message_blocks.h"

#include <sched.h>

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// 512 messages of ordinary text are about 800 KB read and up to 1.3 MB written: few enough
// hand-overs that a busy machine's delay in waking a thread does not add up (at 128 a block
// it cost more than the threads saved there), and memory stays fixed at a block a thread.
constexpr unsigned block_messages = 512;

BlockOutput block_at(unsigned first, unsigned last, unsigned block) {
    BlockOutput output;
    output.first = first + block * block_messages;
    output.last = std::min(last, output.first + (block_messages - 1));
    return output;
}

/// Whose turn it is to take: the blocks go to take strictly in order, one at a time, each
/// from the thread that made it. The block's text is still in that processor's cache when it
/// is written, and no thread of its own waits to hand the blocks on.
class Turns {
  public:
    /// Waits for block's turn; false when the run has stopped.
    bool wait_for(unsigned block) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return stopped_ || next_ == block; });
        return !stopped_;
    }
    /// The turn handed to the next block.
    void pass() {
        {
            std::lock_guard lock(mutex_);
            ++next_;
        }
        changed_.notify_all();
    }
    /// The run stopped at the current turn's block, by its failure.
    void stop(std::exception_ptr failure) {
        {
            std::lock_guard lock(mutex_);
            stopped_ = true;
            if (!failure_) failure_ = failure;
        }
        changed_.notify_all();
    }
    bool stopped() {
        std::lock_guard lock(mutex_);
        return stopped_;
    }
    std::exception_ptr failure() const { return failure_; }  // after the threads are joined

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    unsigned next_ = 0;
    bool stopped_ = false;
    std::exception_ptr failure_;
};

/// One thread's blocks, every step-th from its first: each made, then taken in its turn. A
/// block whose work fails stops the run in its turn, so the blocks before it are taken.
void work_blocks(Turns& turns, BlockWork& work, const std::function<void(BlockOutput&)>& take,
                 unsigned first, unsigned last, unsigned from, unsigned blocks, unsigned step) {
    std::string text;  // one block's memory, serving again for the thread's next
    for (unsigned block = from; block < blocks && !turns.stopped(); block += step) {
        BlockOutput output = block_at(first, last, block);
        output.text = std::move(text);
        output.text.clear();
        std::exception_ptr failure;
        try {
            work(output);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!turns.wait_for(block)) return;
        if (!failure) {
            try {
                take(output);
            } catch (...) {
                failure = std::current_exception();
            }
        }
        if (failure) return turns.stop(failure);
        text = std::move(output.text);
        turns.pass();
    }
}

/// The processors this process may run on: fewer than the machine has where it is kept to
/// some of them (taskset, a container's share of the machine).
unsigned usable_processors() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
    return std::max(1U, std::thread::hardware_concurrency());
}

}  // namespace

void run_in_blocks(unsigned first, unsigned last, unsigned most_threads,
                   const std::function<BlockWork()>& make_work,
                   const std::function<void(BlockOutput&)>& take) {
    if (first > last) return;
    const unsigned blocks = (last - first) / block_messages + 1;
    const unsigned threads = std::min({std::max(1U, most_threads), usable_processors(), blocks});
    std::vector<BlockWork> works;  // made here: make_work need not be safe on other threads
    for (unsigned i = 0; i < threads; ++i) works.push_back(make_work());
    Turns turns;
    if (threads == 1) {
        work_blocks(turns, works[0], take, first, last, 0, blocks, 1);
    } else {
        std::vector<std::jthread> crew;
        try {
            for (unsigned i = 0; i < threads; ++i)
                crew.emplace_back(work_blocks, std::ref(turns), std::ref(works[i]), std::cref(take),
                                  first, last, i, blocks, threads);
        } catch (...) {
            // A thread the system would not start: those started must not wait for its turns.
            turns.stop(std::current_exception());
        }
    }  // joined
    if (turns.failure()) std::rethrow_exception(turns.failure());
}
