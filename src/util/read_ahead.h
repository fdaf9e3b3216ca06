#pragma once
// Reading the next run of an import while the one before it is written: the parse and the
// flushes of a run take about as long as each other, and the two overlap on two threads.
// The runs still go into the base one after another, in order, on the caller's thread.
//
//   read_ahead<Run>([&](const std::function<void(Run&)>& hand_over) { ...hand_over(run)... },
//                   [&](Run& run) { append(run); });
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

/// Calls read on a thread of its own, handing each item it passes to hand_over to write on
/// this thread, in order; read is held up while one item waits, so at most one item is read
/// ahead. An exception of read reaches the caller after every item handed over before it
/// was written; one of write stops the reading (hand_over then throws inside read) and
/// reaches the caller once the reading thread has ended.
template <typename Item>
void read_ahead(const std::function<void(const std::function<void(Item&)>& hand_over)>& read,
                const std::function<void(Item&)>& write) {
    struct Stopped {};  // thrown inside read once the writing has stopped
    std::mutex mutex;
    std::condition_variable changed;
    std::optional<Item> waiting;
    bool read_all = false, stopped = false;
    std::exception_ptr read_failure;

    std::thread reader([&] {
        try {
            read([&](Item& item) {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return !waiting || stopped; });
                if (stopped) throw Stopped{};
                waiting.emplace(std::move(item));
                item = Item{};
                changed.notify_all();
            });
        } catch (const Stopped&) {
        } catch (...) {
            read_failure = std::current_exception();
        }
        const std::lock_guard lock(mutex);
        read_all = true;
        changed.notify_all();
    });
    const auto stop_reading = [&] {
        {
            const std::lock_guard lock(mutex);
            stopped = true;
            changed.notify_all();
        }
        reader.join();
    };
    try {
        for (;;) {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return waiting || read_all; });
            if (!waiting) break;
            Item item = std::move(*waiting);
            waiting.reset();
            changed.notify_all();
            lock.unlock();
            write(item);
        }
    } catch (...) {
        stop_reading();
        throw;
    }
    reader.join();
    if (read_failure) std::rethrow_exception(read_failure);
}
