// The message base beside a live board: the board simulator appends about one message a
// millisecond, without any lock, while this process saves, marks and compresses a base of
// tens of thousands of messages. Afterwards every message the board appended and every one
// saved is there once with its own text, and only the messages marked deleted are gone.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <thread>

#include "msgbase/base_lock.h"
#include "msgbase/compress_files.h"
#include "msgbase/message_base.h"
#include "support/board_writer.h"
#include "support/stored_bodies.h"
#include "support/temp_base.h"

namespace {

const DateTime saved_at{2026, 12, 24, 3, 0, 0};
constexpr unsigned base_messages = 20000;
const std::string original_prefix = "Body of message ";

unsigned runs_asked(const char* variable, unsigned otherwise) {
    const char* value = std::getenv(variable);
    return value && *value ? static_cast<unsigned>(std::strtoul(value, nullptr, 10)) : otherwise;
}

TextGrid grid_saying(const std::string& text) {
    TextGrid grid;
    std::copy(text.begin(), text.end(), grid.data());
    return grid;
}

std::string body_of(MessageBase& base, const MessageHeader& header) {
    std::string body(header.body_length + std::size_t{1}, '\0');
    read_body(base, header.body_offset, header.body_length,
              reinterpret_cast<std::uint8_t*>(body.data()));
    body.resize(header.body_length);
    return body;
}

/// What this process did beside the board, to be found (or not) afterwards.
struct Expected {
    std::set<std::string> saved;
    std::set<std::string> deleted;  // original messages marked deleted
    unsigned saves = 0, marks = 0, compresses = 0, carried_over = 0, refused = 0;
    std::chrono::microseconds longest_unguarded{0};
};

void save_one(MessageBase& base, Expected& expected) {
    const std::string text = "SAVE " + std::to_string(expected.saves + 1);
    MessageHeader header;
    set_header_text(header.to, "ALL");
    set_header_text(header.from, "SYSOP");
    FileFailure error;
    ASSERT_TRUE(append_message(base, header, grid_saying(text), saved_at, error)) << error.reason();
    expected.saved.insert(text);
    ++expected.saves;
}

/// Marks an original message deleted, or flips the private mark of any other one.
void mark_one(MessageBase& base, Expected& expected, std::mt19937& random) {
    const BaseWriteLock lock(base);
    ASSERT_TRUE(lock.held());
    if (base.message_count == 0) return;
    const unsigned n = 1 + random() % base.message_count;
    HeaderBytes record;
    ASSERT_TRUE(read_header(base, n, record));
    MessageHeader header = decode_header(record);
    const std::string body = body_of(base, header);
    if (body.starts_with(original_prefix) && !(header.flags & MSG_DELETED)) {
        header.flags |= MSG_DELETED;
        expected.deleted.insert(body);
    } else if (!(header.flags & MSG_DELETED)) {
        header.flags ^= MSG_PRIVATE;
    }
    ASSERT_TRUE(write_header(base, n, encode_header(header)));
    ++expected.marks;
}

void compress_once(MessageBase& base, Expected& expected) {
    const CompressOutcome outcome = compress_files(base);
    // A board caught in the middle of an append at every look (it was not given the processor
    // for that long) counts as one that holds the files: nothing done, nothing lost.
    if (!outcome.holders.empty()) {
        ++expected.refused;
        return;
    }
    ASSERT_EQ(outcome.result, CompressResult::compressed) << outcome.failure.reason();
    ++expected.compresses;
    expected.carried_over += outcome.carried_over;
    expected.longest_unguarded = std::max(expected.longest_unguarded, outcome.unguarded);
}

/// How often each body is in the base; numbers must equal positions.
std::map<std::string, int> bodies_in(MessageBase& base) {
    std::map<std::string, int> found;
    for (const std::string& body : stored_bodies(base)) ++found[body];
    return found;
}

/// One run: returns how many of the board's messages were lost.
unsigned run_beside_board(unsigned run, unsigned board_count) {
    TempBase temp;
    temp.write_numbered(base_messages);
    temp.open();
    MessageBase& base = temp.base;
    std::mt19937 random(run);
    Expected expected;
    BoardWriter board(temp.dir(), {.count = board_count, .pause_us = 800});
    EXPECT_TRUE(board.started());
    while (board.running()) {
        const unsigned pick = random() % 10;
        if (pick < 4)
            save_one(base, expected);
        else if (pick < 8)
            mark_one(base, expected, random);
        else
            compress_once(base, expected);
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
    }
    EXPECT_TRUE(board.wait());
    compress_once(base, expected);

    const std::map<std::string, int> found = bodies_in(base);
    auto count_of = [&](const std::string& body) {
        const auto at = found.find(body);
        return at == found.end() ? 0 : at->second;
    };
    unsigned lost = 0;
    for (const std::string& body : board.bodies()) {
        const int times = count_of(body);
        if (times != 1)
            ADD_FAILURE() << "board message \"" << body << "\" found " << times << " times";
        if (times == 0) ++lost;
    }
    for (const std::string& body : expected.saved) EXPECT_EQ(count_of(body), 1) << body;
    for (unsigned n = 1; n <= base_messages; ++n) {
        const std::string body = original_prefix + std::to_string(n);
        EXPECT_EQ(count_of(body), expected.deleted.count(body) ? 0 : 1) << body;
    }
    EXPECT_EQ(base.message_count,
              base_messages - expected.deleted.size() + expected.saved.size() + board.appended());
    std::cout << "run " << run << ": board appended " << board.appended() << ", lost " << lost
              << "; " << expected.saves << " saves, " << expected.marks << " marks, "
              << expected.compresses << " compresses, " << expected.refused << " refused ("
              << expected.carried_over
              << " messages carried over after the renames, longest unguarded time "
              << expected.longest_unguarded.count() << " us)\n";
    return lost;
}

// PAPYRON_LIVE_RUNS=N repeats the run N times (default 2), PAPYRON_LIVE_MESSAGES sets how many
// messages the board appends in each (default 2,000).
TEST(LiveBoard, SavesMarksAndCompressesBesideTheBoardLoseNoMessage) {
    const unsigned runs = runs_asked("PAPYRON_LIVE_RUNS", 2);
    const unsigned board_count = runs_asked("PAPYRON_LIVE_MESSAGES", 2000);
    unsigned lost = 0;
    for (unsigned run = 1; run <= runs; ++run) lost += run_beside_board(run, board_count);
    std::cout << runs << " runs, " << runs * board_count << " board messages, lost " << lost
              << "\n";
    EXPECT_EQ(lost, 0u);
}

}  // namespace
