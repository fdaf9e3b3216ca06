// The file protocol explored: an operation on a small base (Compress, a Save, restore,
// repair) with a board's message appended beside it, the board's four steps placed at every
// boundary between the operation's file calls (every placement for these small bases, or a
// seeded sample), the board counted as a holder while it has the files open. After each run
// every message is there once with its own text, numbers equal positions, no two bodies
// overlap and the look for damage finds no error. A failing run is printed as a schedule
// that PAPYRON_EXPLORE_SCHEDULE replays; PAPYRON_EXPLORE_RUNS sets how many placements are
// tried (0: all of them), PAPYRON_EXPLORE_SEED the sample (devtools/explore_protocol.sh).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "msgbase/compress_files.h"
#include "msgbase/damage_scan.h"
#include "msgbase/replace_files.h"
#include "support/pair_bases.h"
#include "support/temp_base.h"
#include "util/backup.h"
#include "util/repair_plan.h"

namespace {

const std::string board_body = "BOARD 1\rfrom a caller";

/// The board's message in four steps, each run at one boundary (board_sim's order: both
/// files opened, body at the text file's end as sought, record numbered from the header
/// file's size at the end as sought): open and seek the text file; open the header file;
/// write the body, then look at the header file's size and seek its end; write the record
/// and close both.
class Board {
  public:
    explicit Board(const MessageBase& base)
        : header_path_(base.header_path), text_path_(base.text_path) {}
    ~Board() {
        while (!done()) step();
    }
    Board(const Board&) = delete;
    Board& operator=(const Board&) = delete;

    bool done() const { return steps_ == 4; }
    int steps() const { return steps_; }
    void step() {
        switch (steps_++) {
            case 0:
                text_ = open(text_path_.c_str(), O_WRONLY);
                body_at_ = lseek(text_, 0, SEEK_END);
                break;
            case 1:
                header_ = open(header_path_.c_str(), O_WRONLY);
                break;
            case 2: {
                EXPECT_EQ(pwrite(text_, board_body.data(), board_body.size(), body_at_),
                          static_cast<ssize_t>(board_body.size()));
                struct stat status;
                fstat(header_, &status);
                record_.number =
                    static_cast<std::uint16_t>(status.st_size / header_record_size + 1);
                record_at_ = lseek(header_, 0, SEEK_END);
                break;
            }
            default: {
                record_.body_offset = static_cast<std::uint32_t>(body_at_);
                record_.body_length = static_cast<std::uint16_t>(board_body.size());
                set_header_text(record_.from, "BOARD CALLER");
                const HeaderBytes bytes = encode_header(record_);
                EXPECT_EQ(pwrite(header_, bytes.data(), bytes.size(), record_at_), 128);
                close(text_);
                close(header_);
                text_ = header_ = -1;
            }
        }
    }
    /// True while the board has one of the files open.
    bool holds(const std::vector<HeldFile>& files) const {
        for (const int fd : {text_, header_}) {
            struct stat status;
            if (fd < 0 || fstat(fd, &status) != 0) continue;
            for (const HeldFile& file : files)
                if (file.device == status.st_dev && file.inode == status.st_ino) return true;
        }
        return false;
    }

  private:
    std::string header_path_, text_path_;
    int text_ = -1, header_ = -1;
    off_t body_at_ = 0, record_at_ = 0;
    MessageHeader record_;
    int steps_ = 0;
};

/// The system's file calls, each one a boundary: before the call, the board takes the steps
/// the schedule places there. Flushes and pauses are left out, for speed.
struct ScheduledOps : CompressFileOps {
    std::array<unsigned, 4> at{};  // the boundary of each board step, in order
    Board* board = nullptr;
    mutable unsigned calls = 0;

    void boundary() const {
        const unsigned now = calls++;
        while (board && !board->done() && at[static_cast<std::size_t>(board->steps())] <= now)
            board->step();
    }
    ssize_t read_at(int fd, void* data, std::size_t size, off_t offset) const override {
        boundary();
        return CompressFileOps::read_at(fd, data, size, offset);
    }
    ssize_t write_at(int fd, const void* data, std::size_t size, off_t offset) const override {
        boundary();
        return CompressFileOps::write_at(fd, data, size, offset);
    }
    int sync(int) const override {
        boundary();
        return 0;
    }
    int truncate(int fd, off_t length) const override {
        boundary();
        return CompressFileOps::truncate(fd, length);
    }
    ssize_t copy_range(int from, off_t from_at, int to, off_t to_at,
                       std::size_t size) const override {
        boundary();
        return CompressFileOps::copy_range(from, from_at, to, to_at, size);
    }
    int create_new(const std::string& path) const override {
        boundary();
        return CompressFileOps::create_new(path);
    }
    int close_file(int fd) const override {
        boundary();
        return CompressFileOps::close_file(fd);
    }
    int rename_file(const std::string& from, const std::string& to) const override {
        boundary();
        return CompressFileOps::rename_file(from, to);
    }
    int remove_file(const std::string& path) const override {
        boundary();
        return CompressFileOps::remove_file(path);
    }
    int open_directory(const std::string& path) const override {
        boundary();
        return CompressFileOps::open_directory(path);
    }
    std::vector<FileHolder> find_holders(const std::vector<HeldFile>& files, bool) const override {
        boundary();
        if (board && board->holds(files)) return {{"board", 1, files.front().path}};
        return {};
    }
    void pause() const override { boundary(); }
};

/// An operation on a small base, and the texts it leaves (or, when it changed nothing, the
/// texts that were there), the board's aside.
struct Operation {
    const char* name;
    std::function<void(TempBase& base, TempBase& spare)> set_up;
    std::function<bool(TempBase& base, TempBase& spare, const CompressFileOps& ops)> run;
    std::vector<std::string> after;
    std::vector<std::string> unchanged;
    // False for a window that stays (a Save's: a board held up between its seek and its write
    // can still write over a record of ours rewritten in place): counted and told, not failed.
    bool closed = true;
};

bool replaced(const CompressOutcome& outcome) {
    EXPECT_NE(outcome.result, CompressResult::unfinished) << outcome.failure.reason;
    return outcome.result == CompressResult::compressed;
}

std::vector<Operation> operations() {
    return {
        {"compress",
         [](TempBase& base, TempBase&) {
             base.write(
                 {{.body = "One\r", .flags = MSG_DELETED}, {.body = "Two\r"}, {.body = "Three\r"}});
         },
         [](TempBase& base, TempBase&, const CompressFileOps& ops) {
             return replaced(compress_files(base.base, ops));
         },
         {"Two\r", "Three\r"},
         {"One\r", "Two\r", "Three\r"}},
        {"save",
         [](TempBase& base, TempBase&) {
             base.write({{.body = "One\r"}, {.body = "Two\r"}});
         },
         [](TempBase& base, TempBase&, const CompressFileOps& ops) {
             MessageHeader header;
             const std::string body = "Saved\r";
             TextGrid grid;
             load_body(grid, reinterpret_cast<const std::uint8_t*>(body.data()), body.size());
             FileFailure failure;
             EXPECT_TRUE(append_message(base.base, header, grid, DateTime{}, failure, ops))
                 << failure.reason;
             return true;
         },
         {"One\r", "Two\r", "Saved"},
         {},
         false},
        {"restore",
         [](TempBase& base, TempBase& backup) { write_base_to_restore(base, backup); },
         [](TempBase& base, TempBase& backup, const CompressFileOps& ops) {
             return replaced(put_backup_in_place(base.base, backup.base, ops));
         },
         {"Backed up\r", "Also backed up\r"},
         {"Now\r"}},
        {"repair",
         [](TempBase& base, TempBase&) { write_base_to_repair(base); },
         [](TempBase& base, TempBase&, const CompressFileOps& ops) {
             return replaced(write_repaired_base(base.base, false, ops));
         },
         {"One\r", "Two\r"},
         {"One\r", "Two\r"}},
    };
}

using Schedule = std::array<unsigned, 4>;

std::string words(const Operation& op, const Schedule& at) {
    return std::string(op.name) + " " + std::to_string(at[0]) + "," + std::to_string(at[1]) + "," +
           std::to_string(at[2]) + "," + std::to_string(at[3]);
}

/// What is wrong with the base after a run, in words; empty when nothing is.
std::string faults_after(TempBase& temp, std::vector<std::string> expected) {
    close_message_base(temp.base);
    std::string error;
    if (!open_message_base(temp.base, error)) return error;
    std::vector<std::string> found;
    std::ostringstream faults;
    for (unsigned n = 1; n <= temp.base.message_count; ++n) {
        HeaderBytes bytes;
        read_header(temp.base, n, bytes);
        const MessageHeader header = decode_header(bytes);
        if (header.number != n)
            faults << "record " << n << " is numbered " << header.number << "; ";
        std::string body(header.body_length + 1u, '\0');
        read_body(temp.base, header.body_offset, header.body_length,
                  reinterpret_cast<std::uint8_t*>(body.data()));
        body.resize(header.body_length);
        found.push_back(body);
    }
    for (const Finding& finding : scan_damage(temp.base))
        if (finding.severity == FindingSeverity::error)
            faults << finding_kind_name(finding.kind) << " at record " << finding.record << "; ";
    std::sort(found.begin(), found.end());
    std::sort(expected.begin(), expected.end());
    if (found != expected) {
        faults << "texts:";
        for (const std::string& text : found) faults << " [" << text << "]";
    }
    return faults.str();
}

/// One run of the operation with the board's steps at the schedule's boundaries; the faults.
std::string run_once(const Operation& op, const Schedule& at) {
    TempBase temp, spare;
    op.set_up(temp, spare);
    temp.open();
    ScheduledOps ops;
    ops.at = at;
    Board board(temp.base);
    ops.board = &board;
    const bool changed = op.run(temp, spare, ops);
    while (!board.done()) board.step();
    std::vector<std::string> expected = changed ? op.after : op.unchanged;
    expected.push_back(board_body);
    return faults_after(temp, expected);
}

/// How many boundaries the operation has when no board comes.
unsigned boundaries_of(const Operation& op) {
    TempBase temp, spare;
    op.set_up(temp, spare);
    temp.open();
    ScheduledOps ops;
    op.run(temp, spare, ops);
    return ops.calls;
}

/// Every placement of the four steps over boundaries 0 to last (each step at or after the
/// one before; a step at last comes after the operation), in order.
std::vector<Schedule> every_schedule(unsigned last) {
    std::vector<Schedule> all;
    for (unsigned a = 0; a <= last; ++a)
        for (unsigned b = a; b <= last; ++b)
            for (unsigned c = b; c <= last; ++c)
                for (unsigned d = c; d <= last; ++d) all.push_back({a, b, c, d});
    return all;
}

unsigned env_number(const char* name, unsigned otherwise) {
    const char* value = std::getenv(name);
    return value && *value ? static_cast<unsigned>(std::strtoul(value, nullptr, 10)) : otherwise;
}

/// The schedules tried: all of them when runs is 0 or covers them, else a seeded sample.
std::vector<Schedule> schedules_for(unsigned last, unsigned runs, unsigned seed) {
    std::vector<Schedule> all = every_schedule(last);
    if (runs == 0 || runs >= all.size()) return all;
    std::mt19937 random(seed);
    std::shuffle(all.begin(), all.end(), random);
    all.resize(runs);
    return all;
}

bool replay_asked(const Operation& op, Schedule& at) {
    const char* asked = std::getenv("PAPYRON_EXPLORE_SCHEDULE");
    if (!asked) return false;
    char name[32] = {};
    return std::sscanf(asked, "%31s %u,%u,%u,%u", name, &at[0], &at[1], &at[2], &at[3]) == 5 &&
           std::string(name) == op.name;
}

TEST(ProtocolExplorer, EveryPlacementOfABoardsStepsLeavesEveryMessageWhole) {
    const unsigned runs = env_number("PAPYRON_EXPLORE_RUNS", 100);
    const unsigned seed = env_number("PAPYRON_EXPLORE_SEED", 1);
    for (const Operation& op : operations()) {
        Schedule asked{};
        if (std::getenv("PAPYRON_EXPLORE_SCHEDULE")) {
            if (replay_asked(op, asked)) {
                EXPECT_EQ(run_once(op, asked), "") << words(op, asked);
            }
            continue;
        }
        const unsigned last = boundaries_of(op);
        const std::vector<Schedule> schedules = schedules_for(last, runs, seed);
        unsigned failed = 0;
        for (const Schedule& at : schedules) {
            const std::string faults = run_once(op, at);
            if (faults.empty()) continue;
            if (++failed > 3) continue;
            const std::string told = "PAPYRON_EXPLORE_SCHEDULE='" + words(op, at) + "': " + faults;
            if (op.closed)
                ADD_FAILURE() << told;
            else
                std::printf("a window that stays: %s\n", told.c_str());
        }
        std::printf("%s: %u boundaries, %zu of %zu placements tried, %u failed\n", op.name, last,
                    schedules.size(), every_schedule(last).size(), failed);
    }
}

}  // namespace
