#include "util/message_blocks.h"

#include <sched.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// 512 messages of ordinary text are about 800 KB read and up to 1.3 MB written: few enough
// hand-overs that a busy machine's delay in waking a thread does not add up (at 128 a block
// it cost more than the threads saved there), few enough blocks in flight (two a thread)
// that memory stays fixed at a few megabytes.
constexpr unsigned block_messages = 512;
constexpr std::size_t most_ahead = 1;

struct Done {
    BlockOutput output;
    std::exception_ptr failure;
};

/// One thread's blocks (every threads-th from its first), finished and not yet taken.
struct Worker {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Done> done;
    std::vector<std::string> spare;  // texts taken, handed back: their memory serves again
    bool stop = false;
    std::thread thread;
};

BlockOutput block_at(unsigned first, unsigned last, unsigned block) {
    BlockOutput output;
    output.first = first + block * block_messages;
    output.last = std::min(last, output.first + (block_messages - 1));
    return output;
}

void work_blocks(Worker& worker, BlockWork& work, unsigned first, unsigned last, unsigned from,
                 unsigned blocks, unsigned step) {
    for (unsigned block = from; block < blocks; block += step) {
        {
            std::unique_lock lock(worker.mutex);
            worker.changed.wait(lock,
                                [&] { return worker.stop || worker.done.size() < most_ahead; });
            if (worker.stop) return;
        }
        Done done{block_at(first, last, block), nullptr};
        {
            std::lock_guard lock(worker.mutex);
            if (!worker.spare.empty()) {
                done.output.text = std::move(worker.spare.back());
                done.output.text.clear();
                worker.spare.pop_back();
            }
        }
        try {
            work(done.output);
        } catch (...) {
            done.failure = std::current_exception();
        }
        const bool failed = done.failure != nullptr;
        {
            std::lock_guard lock(worker.mutex);
            worker.done.push_back(std::move(done));
        }
        worker.changed.notify_all();
        if (failed) return;  // the caller stops at this block
    }
}

/// The workers, stopped and joined however the caller leaves (a take that throws too).
class Crew {
  public:
    explicit Crew(unsigned count) {
        for (unsigned i = 0; i < count; ++i) workers_.push_back(std::make_unique<Worker>());
    }
    ~Crew() {
        for (auto& worker : workers_) {
            {
                std::lock_guard lock(worker->mutex);
                worker->stop = true;
            }
            worker->changed.notify_all();
        }
        for (auto& worker : workers_)
            if (worker->thread.joinable()) worker->thread.join();
    }
    Crew(const Crew&) = delete;
    Crew& operator=(const Crew&) = delete;
    Worker& operator[](std::size_t i) { return *workers_[i]; }

  private:
    std::vector<std::unique_ptr<Worker>> workers_;
};

/// The processors this process may run on: fewer than the machine has where it is kept to
/// some of them (taskset, a container's share of the machine).
unsigned usable_processors() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
    return std::max(1U, std::thread::hardware_concurrency());
}

Done next_done(Worker& worker) {
    std::unique_lock lock(worker.mutex);
    worker.changed.wait(lock, [&] { return !worker.done.empty(); });
    Done done = std::move(worker.done.front());
    worker.done.pop_front();
    lock.unlock();
    worker.changed.notify_all();
    return done;
}

}  // namespace

void run_in_blocks(unsigned first, unsigned last, unsigned most_threads,
                   const std::function<BlockWork()>& make_work,
                   const std::function<void(BlockOutput&)>& take) {
    if (first > last) return;
    const unsigned blocks = (last - first) / block_messages + 1;
    const unsigned threads = std::min({std::max(1U, most_threads), usable_processors(), blocks});
    if (threads == 1) {
        BlockWork work = make_work();
        std::string text;
        for (unsigned block = 0; block < blocks; ++block) {
            BlockOutput output = block_at(first, last, block);
            output.text = std::move(text);
            output.text.clear();
            work(output);
            take(output);
            text = std::move(output.text);
        }
        return;
    }
    std::vector<BlockWork> works;  // made here: make_work need not be safe on other threads
    for (unsigned i = 0; i < threads; ++i) works.push_back(make_work());
    Crew crew(threads);
    for (unsigned i = 0; i < threads; ++i)
        crew[i].thread = std::thread(work_blocks, std::ref(crew[i]), std::ref(works[i]), first,
                                     last, i, blocks, threads);
    for (unsigned block = 0; block < blocks; ++block) {
        Worker& worker = crew[block % threads];
        Done done = next_done(worker);
        if (done.failure) std::rethrow_exception(done.failure);
        take(done.output);
        std::lock_guard lock(worker.mutex);
        worker.spare.push_back(std::move(done.output.text));
    }
}
