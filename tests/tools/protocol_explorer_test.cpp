// The file protocol explored: an operation on a small base (Compress, a Save, a mark, an
// import, restore, repair) with one or two boards' messages appended beside it, in a file
// system in memory where each board is a process of its own (and a few runs on the real file
// system), each board's four steps placed at the boundaries between the operation's file
// calls (every placement for one board on these small bases, or a seeded sample; a sample
// for two), a board counted as a holder while it has the files open (to the end of the run
// for a board that keeps them open). After each run every message is there once with its own
// text, numbers equal positions, no two bodies overlap, no whole text lies where no record
// points and the look for damage finds no error. A failing run is printed as a schedule that
// PAPYRON_EXPLORE_SCHEDULE replays on both file systems; PAPYRON_EXPLORE_RUNS sets how many
// placements are tried (0: all of them), PAPYRON_EXPLORE_PAIRS how many for two boards,
// PAPYRON_EXPLORE_REAL_RUNS how many of each on the real file system, PAPYRON_EXPLORE_SEED
// the sample, PAPYRON_EXPLORE_ONLY one operation (devtools/explore_protocol.sh);
// PAPYRON_EXPLORE_TRACE names each boundary's call.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "msgbase/base_lock.h"
#include "msgbase/compress_files.h"
#include "msgbase/damage_scan.h"
#include "msgbase/marks.h"
#include "msgbase/replace_files.h"
#include "support/pair_bases.h"
#include "support/sim_fs.h"
#include "support/temp_base.h"
#include "util/backup.h"
#include "util/repair_plan.h"

namespace {

std::string board_body(unsigned board) {
    return "BOARD " + std::to_string(board + 1) + "\rfrom a caller";
}

/// How a board writes its message: both files open at once (board_sim's order), the same
/// with both kept open to the end of the run, or one file at a time.
enum class BoardWay { together, kept_open, by_turns };

/// The board's message in four steps, each run at one boundary, the body at the text file's
/// end as sought and the record numbered from the header file's size at the end as sought.
/// Together (and kept open): open and seek the text file; open the header file; write the
/// body, then look at the header file's size and seek its end; write the record and close
/// both (kept open: close them when the run ends). By turns: open and seek the text file;
/// write the body and close it; open the header file and seek its end; write the record and
/// close it. Its calls are those of a process of its own.
class Board {
  public:
    Board(const MessageBase& base, unsigned id, BoardWay way, const FileOps& ops)
        : header_path_(base.header_path),
          text_path_(base.text_path),
          body_(board_body(id)),
          way_(way),
          ops_(ops) {}
    ~Board() { finish(); }
    /// The steps not yet taken, then the files closed.
    void finish() {
        while (!done()) step();
        close_files();
    }
    Board(const Board&) = delete;
    Board& operator=(const Board&) = delete;

    bool done() const { return steps_ == 4; }
    int steps() const { return steps_; }
    void step() {
        using Action = void (Board::*)();
        static constexpr Action together[4][2] = {
            {&Board::open_text, nullptr},
            {&Board::open_header, nullptr},
            {&Board::write_body, &Board::seek_header_end},
            {&Board::write_record, &Board::close_unless_kept}};
        static constexpr Action by_turns[4][2] = {
            {&Board::open_text, nullptr},
            {&Board::write_body, &Board::close_text},
            {&Board::open_header, &Board::seek_header_end},
            {&Board::write_record, &Board::close_unless_kept}};
        const auto& actions = way_ == BoardWay::by_turns ? by_turns : together;
        for (const Action action : actions[steps_++])
            if (action) (this->*action)();
    }
    /// True while the board has one of the files open.
    bool holds(const std::vector<HeldFile>& files) const {
        for (const int fd : {text_, header_}) {
            struct stat status;
            if (fd < 0 || ops_.status(fd, status) != 0) continue;
            for (const HeldFile& file : files)
                if (file.device == status.st_dev && file.inode == status.st_ino) return true;
        }
        return false;
    }

  private:
    void open_text() {
        text_ = ops_.open_file(text_path_, O_WRONLY);
        body_at_ = file_size(ops_, text_);
    }
    void open_header() { header_ = ops_.open_file(header_path_, O_WRONLY); }
    void write_body() {
        EXPECT_EQ(ops_.write_at(text_, body_.data(), body_.size(), body_at_),
                  static_cast<ssize_t>(body_.size()));
    }
    void seek_header_end() {
        record_at_ = file_size(ops_, header_);
        record_.number = static_cast<std::uint16_t>(record_at_ / header_record_size + 1);
    }
    void write_record() {
        record_.body_offset = static_cast<std::uint32_t>(body_at_);
        record_.body_length = static_cast<std::uint16_t>(body_.size());
        set_header_text(record_.from, "BOARD CALLER");
        const HeaderBytes bytes = encode_header(record_);
        EXPECT_EQ(ops_.write_at(header_, bytes.data(), bytes.size(), record_at_), 128);
    }
    void close_text() { ops_.close_file(std::exchange(text_, -1)); }
    void close_unless_kept() {
        if (way_ != BoardWay::kept_open) close_files();
    }
    void close_files() {
        for (int* fd : {&text_, &header_})
            if (*fd >= 0) ops_.close_file(*fd), *fd = -1;
    }

    std::string header_path_, text_path_, body_;
    BoardWay way_;
    const FileOps& ops_;
    int text_ = -1, header_ = -1;
    off_t body_at_ = 0, record_at_ = 0;
    MessageHeader record_;
    int steps_ = 0;
};

/// The two files of a small base as bytes: the base an operation starts from and its spare
/// (a restore's backup), taken once from the set-up on disk.
struct PairBytes {
    bool present = false;
    std::string header, text;
};
struct StartingBytes {
    PairBytes base, spare;
};

/// The files one run works on, and the file calls of the program and of each board: a file
/// system of its own in memory (each board a process of its own there), or scratch
/// directories on the real one.
class RunFiles {
  public:
    virtual ~RunFiles() = default;
    MessageBase& base() { return *base_; }
    MessageBase& spare() { return *spare_; }
    virtual const CompressFileOps& program() const = 0;
    virtual const FileOps& board(unsigned b) const = 0;
    /// On the real file system the boards are no other processes: they are asked instead.
    virtual bool boards_asked_for_holders() const = 0;
    /// A pause of the program: the file system in memory moves its clock on; the real one
    /// waits for nothing (the boards take their steps at the boundaries).
    virtual void pause() const {}

  protected:
    MessageBase* base_ = nullptr;
    MessageBase* spare_ = nullptr;
};

class SimulatedFiles : public RunFiles {
  public:
    SimulatedFiles(const StartingBytes& bytes, unsigned boards) {
        put(bytes.base, "/sim/base", sim_base_);
        put(bytes.spare, "/sim/backup", sim_spare_);
        for (unsigned b = 0; b < boards; ++b)
            boards_.push_back(std::make_unique<SimProcess>(fs_, "board"));
        base_ = &sim_base_;
        spare_ = &sim_spare_;
    }
    ~SimulatedFiles() override {
        close_message_base(sim_base_, program_);
        close_message_base(sim_spare_, program_);
    }
    const CompressFileOps& program() const override { return program_; }
    const FileOps& board(unsigned b) const override { return *boards_[b]; }
    bool boards_asked_for_holders() const override { return false; }
    void pause() const override { program_.pause(); }

  private:
    void put(const PairBytes& pair, const std::string& dir, MessageBase& base) {
        if (!pair.present) return;
        fs_.add_file(dir + "/" + header_file_name, pair.header);
        fs_.add_file(dir + "/" + text_file_name, pair.text);
        locate_message_files_in(base, dir, program_);
        FileFailure failure;
        EXPECT_TRUE(open_message_base(base, failure, program_)) << failure.reason();
    }

    SimFs fs_;
    SimProcess program_{fs_, "papyron"};
    std::vector<std::unique_ptr<SimProcess>> boards_;
    MessageBase sim_base_, sim_spare_;
};

class RealFiles : public RunFiles {
  public:
    explicit RealFiles(const std::function<void(TempBase&, TempBase&)>& set_up) {
        set_up(temp_, spare_temp_);
        // Written long before the run, as the files in memory are: bytes a writer left there
        // then are no board's between its two writes.
        for (const TempBase* temp : {&temp_, &spare_temp_})
            for (const char* name : {header_file_name, text_file_name})
                if (std::filesystem::exists(temp->path(name)))
                    std::filesystem::last_write_time(
                        temp->path(name),
                        std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
        temp_.open();
        base_ = &temp_.base;
        spare_ = &spare_temp_.base;
    }
    const CompressFileOps& program() const override { return system_compress_ops(); }
    const FileOps& board(unsigned) const override { return system_file_ops(); }
    bool boards_asked_for_holders() const override { return true; }

  private:
    TempBase temp_, spare_temp_;
};

/// The file calls of the program; each that sees or changes what a board's step sees or
/// changes is a boundary (the looks at sizes and bytes, the writes, the renames, the holder
/// search): before it, the boards take the steps the schedule places there. The other calls
/// (opens and closes, the lock, append mode, flushes, copies made and removed, looks at
/// names, links, owners and modes, directories) commute with every step, since a board
/// renames, creates and locks nothing: a step before one of them is the same run as a step
/// before the next boundary. A flush does nothing and a pause does not wait (in memory it
/// moves the clock on).
struct ScheduledOps : CompressFileOps {
    explicit ScheduledOps(const RunFiles& files) : inner(files.program()), files(files) {}
    const CompressFileOps& inner;
    const RunFiles& files;
    std::vector<unsigned> at;  // the boundary of each board's steps, four a board, in order
    std::vector<Board*> boards;
    mutable unsigned calls = 0;
    mutable unsigned pauses = 0;  // the program's pauses, the time it waited in milliseconds
    mutable std::vector<bool> done_before_holders_look;  // each board's, at the first look

    void boundary(const char* call) const {
        const unsigned now = calls++;
        if (std::getenv("PAPYRON_EXPLORE_TRACE")) std::printf("boundary %u: %s\n", now, call);
        for (std::size_t b = 0; b < boards.size(); ++b)
            while (!boards[b]->done() &&
                   at[4 * b + static_cast<std::size_t>(boards[b]->steps())] <= now)
                boards[b]->step();
    }
    int open_file(const std::string& path, int flags) const override {
        return inner.open_file(path, flags);
    }
    int status(int fd, struct stat& status) const override {
        boundary("status");
        return inner.status(fd, status);
    }
    int path_status(const std::string& path, struct stat& status) const override {
        boundary("path_status");
        return inner.path_status(path, status);
    }
    int link_status(const std::string& path, struct stat& status) const override {
        return inner.link_status(path, status);
    }
    int read_link(const std::string& path, std::string& target) const override {
        return inner.read_link(path, target);
    }
    int resolve_links(const std::string& path, std::string& target) const override {
        return inner.resolve_links(path, target);
    }
    int list_directory(const std::string& path, std::vector<std::string>& names) const override {
        return inner.list_directory(path, names);
    }
    int lock_whole(int fd, bool wait) const override { return inner.lock_whole(fd, wait); }
    int append_mode(int fd, bool on) const override { return inner.append_mode(fd, on); }
    ssize_t read_at(int fd, void* data, std::size_t size, off_t offset) const override {
        boundary("read_at");
        return inner.read_at(fd, data, size, offset);
    }
    ssize_t write_at(int fd, const void* data, std::size_t size, off_t offset) const override {
        boundary("write_at");
        return inner.write_at(fd, data, size, offset);
    }
    int sync(int) const override { return 0; }
    int truncate(int fd, off_t length) const override {
        boundary("truncate");
        return inner.truncate(fd, length);
    }
    ssize_t copy_range(int from, off_t from_at, int to, off_t to_at,
                       std::size_t size) const override {
        boundary("copy_range");
        return inner.copy_range(from, from_at, to, to_at, size);
    }
    std::vector<FileHolder> find_holders(const std::vector<HeldFile>& files_asked,
                                         bool lasting) const override {
        boundary("find_holders");
        if (done_before_holders_look.empty())
            for (const Board* board : boards) done_before_holders_look.push_back(board->done());
        if (!files.boards_asked_for_holders()) return inner.find_holders(files_asked, lasting);
        for (const Board* board : boards)
            if (board->holds(files_asked)) return {{"board", 1, files_asked.front().path}};
        return {};
    }
    void pause() const override {
        ++pauses;
        files.pause();
    }
    timespec wall_clock() const override { return inner.wall_clock(); }
    int create_new(const std::string& path) const override { return inner.create_new(path); }
    int set_mode(int fd, mode_t mode) const override { return inner.set_mode(fd, mode); }
    int set_owner(int fd, uid_t owner, gid_t group) const override {
        return inner.set_owner(fd, owner, group);
    }
    int close_file(int fd) const override { return inner.close_file(fd); }
    int rename_file(const std::string& from, const std::string& to) const override {
        boundary("rename_file");
        return inner.rename_file(from, to);
    }
    int remove_file(const std::string& path) const override { return inner.remove_file(path); }
    int open_directory(const std::string& path) const override {
        return inner.open_directory(path);
    }
    int make_directory(const std::string& path) const override {
        return inner.make_directory(path);
    }
    int remove_directory(const std::string& path) const override {
        return inner.remove_directory(path);
    }
    int make_directories(const std::string& path) const override {
        return inner.make_directories(path);
    }
    int free_space(const std::string& path, std::uint64_t& bytes) const override {
        return inner.free_space(path, bytes);
    }
};

/// An operation on a small base, and the texts it leaves (or, when it changed nothing, the
/// texts that were there), the boards' aside.
struct Operation {
    const char* name;
    std::function<void(TempBase& base, TempBase& spare)> set_up;
    std::function<bool(MessageBase& base, MessageBase& spare, const CompressFileOps& ops)> run;
    std::vector<std::string> after;
    std::vector<std::string> unchanged;
    // A restore puts the backup in place of the pair as it was when it took the pair's
    // extent, right after the lock, before its first look for holders: a board's message
    // written whole before that look may have been in the pair it replaces.
    bool replaces_earlier = false;
};

bool replaced(const CompressOutcome& outcome) {
    EXPECT_NE(outcome.result, CompressResult::unfinished) << outcome.failure.reason();
    return outcome.result == CompressResult::compressed;
}
bool replaced(const ReplaceOutcome& outcome) {
    EXPECT_NE(outcome.result, ReplaceResult::unfinished) << outcome.failure.reason();
    return outcome.result == ReplaceResult::replaced;
}

void write_two(TempBase& base, TempBase&) {
    base.write({{.body = "One\r"}, {.body = "Two\r"}});
}

bool save(MessageBase& base, const CompressFileOps& ops) {
    MessageHeader header;
    const std::string body = "Saved\r";
    TextGrid grid;
    load_body(grid, reinterpret_cast<const std::uint8_t*>(body.data()), body.size());
    FileFailure failure;
    EXPECT_TRUE(append_message(base, header, grid, DateTime{}, failure, ops)) << failure.reason();
    return true;
}

bool mark_first(MessageBase& base, const CompressFileOps& ops) {
    const BaseWriteLock lock(base, ops);
    FileFailure failure;
    EXPECT_TRUE(write_marks(base, {{1, 0, MSG_PRIVATE}}, failure, ops)) << failure.reason();
    return true;
}

bool import_two(MessageBase& base, const CompressFileOps& ops) {
    const BaseWriteLock lock(base, ops);
    const std::string first = "Imported 1\r", second = "Imported 2\r";
    std::vector<StoredMessage> run(2);
    run[0].body = {reinterpret_cast<const std::uint8_t*>(first.data()), first.size()};
    run[1].body = {reinterpret_cast<const std::uint8_t*>(second.data()), second.size()};
    FileFailure failure;
    EXPECT_TRUE(append_stored_run(base, run, failure, ops)) << failure.reason();
    return true;
}

std::vector<Operation> operations() {
    return {
        {"compress",
         [](TempBase& base, TempBase&) {
             base.write(
                 {{.body = "One\r", .flags = MSG_DELETED}, {.body = "Two\r"}, {.body = "Three\r"}});
         },
         [](MessageBase& base, MessageBase&, const CompressFileOps& ops) {
             return replaced(compress_files(base, ops));
         },
         {"Two\r", "Three\r"},
         {"One\r", "Two\r", "Three\r"}},
        {"save",
         write_two,
         [](MessageBase& base, MessageBase&, const CompressFileOps& ops) {
             return save(base, ops);
         },
         {"One\r", "Two\r", "Saved"},
         {}},
        {"mark",
         write_two,
         [](MessageBase& base, MessageBase&, const CompressFileOps& ops) {
             return mark_first(base, ops);
         },
         {"One\r", "Two\r"},
         {}},
        {"import",
         write_two,
         [](MessageBase& base, MessageBase&, const CompressFileOps& ops) {
             return import_two(base, ops);
         },
         {"One\r", "Two\r", "Imported 1\r", "Imported 2\r"},
         {}},
        {"restore",
         [](TempBase& base, TempBase& backup) { write_base_to_restore(base, backup); },
         [](MessageBase& base, MessageBase& backup, const CompressFileOps& ops) {
             return replaced(put_backup_in_place(base, backup, ops));
         },
         {"Backed up\r", "Also backed up\r"},
         {"Now\r"},
         true},
        {"repair",
         [](TempBase& base, TempBase&) { write_base_to_repair(base); },
         [](MessageBase& base, MessageBase&, const CompressFileOps& ops) {
             return replaced(write_repaired_base(base, false, ops));
         },
         {"One\r", "Two\r"},
         {"One\r", "Two\r"}},
    };
}

/// The boards beside an operation: how many, and whether they keep the files open.
struct Boards {
    const char* name;
    unsigned count;
    BoardWay way;
};
constexpr Boards board_settings[] = {{"one", 1, BoardWay::together},
                                     {"kept-open", 1, BoardWay::kept_open},
                                     {"by-turns", 1, BoardWay::by_turns},
                                     {"two", 2, BoardWay::together}};

/// Each board's four boundaries, board after board.
using Schedule = std::vector<unsigned>;

std::string words(const Operation& op, const Boards& boards, const Schedule& at) {
    std::string told = std::string(op.name) + " " + boards.name;
    for (std::size_t i = 0; i < at.size(); ++i)
        told += (i % 4 == 0 ? " " : ",") + std::to_string(at[i]);
    return told;
}

/// The runs of the text file that no record points to: what a board wrote over (the rest of a
/// body of ours, longer than its own) may lie there, a whole text written twice may not.
std::vector<std::string> unreferenced_runs(const std::string& text,
                                           const std::vector<MessageHeader>& all) {
    std::vector<bool> referenced(text.size());
    for (const MessageHeader& header : all)
        for (std::size_t at = header.body_offset;
             at < std::min<std::size_t>(text.size(), header.body_offset + header.body_length); ++at)
            referenced[at] = true;
    std::vector<std::string> runs;
    for (std::size_t at = 0; at < text.size(); ++at)
        if (!referenced[at]) {
            if (at == 0 || referenced[at - 1]) runs.emplace_back();
            runs.back() += text[at];
        }
    return runs;
}

/// The whole text file, read through ops.
std::string text_file_of(const MessageBase& base, const CompressFileOps& ops) {
    const off_t size = file_size(ops, base.text_file);
    std::string text(size < 0 ? 0 : static_cast<std::size_t>(size), '\0');
    read_fully(ops, base.text_file, text.data(), text.size(), 0);
    return text;
}

/// The bodies of the base's records, in order, read through ops; the faults of the records
/// (numbers that are not positions, errors of the look for damage, a whole text where no
/// record points) added to faults.
std::vector<std::string> bodies_of(MessageBase& base, const CompressFileOps& ops,
                                   std::ostringstream& faults) {
    std::vector<std::string> found;
    std::vector<MessageHeader> headers;
    for_each_header(ops, base.header_file, 1, base.message_count,
                    [&](unsigned n, const HeaderBytes&, const MessageHeader& header) {
                        headers.push_back(header);
                        if (header.number != n)
                            faults << "record " << n << " is numbered " << header.number << "; ";
                        std::string body(header.body_length, '\0');
                        read_fully(ops, base.text_file, body.data(), body.size(),
                                   header.body_offset);
                        found.push_back(body);
                        return true;
                    });
    for (const Finding& finding : scan_damage(base, ops))
        if (finding.severity == FindingSeverity::error)
            faults << finding_kind_name(finding.kind) << " at record " << finding.record << "; ";
    for (const std::string& run : unreferenced_runs(text_file_of(base, ops), headers))
        for (const std::string& text : found)
            if (!text.empty() && run.find(text) != std::string::npos)
                faults << "a copy of [" << text << "] belongs to no message; ";
    return found;
}

/// What is wrong with the base after a run, in words; empty when nothing is.
std::string faults_after(RunFiles& files, std::vector<std::string> expected,
                         const std::vector<std::string>& either = {}) {
    MessageBase& base = files.base();
    const CompressFileOps& ops = files.program();
    close_message_base(base, ops);
    FileFailure error;
    if (!open_message_base(base, error, ops)) return open_failure_sentence(base, error);
    std::ostringstream faults;
    std::vector<std::string> found = bodies_of(base, ops, faults);
    for (const std::string& text : either) {  // there once or not at all
        const auto at = std::find(found.begin(), found.end(), text);
        if (at != found.end()) found.erase(at);
    }
    std::sort(found.begin(), found.end());
    std::sort(expected.begin(), expected.end());
    if (found != expected) {
        faults << "texts:";
        for (const std::string& text : found) faults << " [" << text << "]";
    }
    return faults.str();
}

/// Where the runs take place: a file system in memory (set up once from the operation's
/// base on disk), or the real one.
struct Place {
    bool real = false;
    StartingBytes bytes;
};

PairBytes bytes_of(const TempBase& temp) {
    PairBytes pair;
    pair.present = std::filesystem::exists(temp.path(header_file_name));
    if (!pair.present) return pair;
    pair.header = temp.bytes(header_file_name);
    pair.text = temp.bytes(text_file_name);
    return pair;
}

Place place_for(const Operation& op, bool real) {
    Place place;
    place.real = real;
    if (real) return place;
    TempBase temp, spare;
    op.set_up(temp, spare);
    place.bytes = {bytes_of(temp), bytes_of(spare)};
    return place;
}

std::unique_ptr<RunFiles> files_for(const Operation& op, const Place& place, unsigned boards) {
    if (place.real) return std::make_unique<RealFiles>(op.set_up);
    return std::make_unique<SimulatedFiles>(place.bytes, boards);
}

/// One run of the operation with the boards' steps at the schedule's boundaries; the faults.
/// The program's pauses over runs, and those of them made waiting for a board's record.
struct Pauses {
    unsigned all = 0, for_a_record = 0;
};

/// Counts the pauses for a board's record, where the screen would say so.
struct RecordWaits : LockWaiter {
    unsigned asked = 0;
    bool keep_waiting() override { return false; }
    void stop_waiting() override {}
    bool keep_waiting_for_record() override { return ++asked, true; }
};

std::string run_once(const Operation& op, const Place& place, const Boards& setting,
                     const Schedule& at, Pauses* pauses = nullptr) {
    const std::unique_ptr<RunFiles> files = files_for(op, place, setting.count);
    ScheduledOps ops(*files);
    ops.at = at;
    std::vector<std::unique_ptr<Board>> boards;
    std::vector<std::string> expected;
    for (unsigned b = 0; b < setting.count; ++b) {
        boards.push_back(std::make_unique<Board>(files->base(), b, setting.way, files->board(b)));
        ops.boards.push_back(boards.back().get());
        expected.push_back(board_body(b));
    }
    RecordWaits waits;
    files->base().lock_waiter = &waits;
    const bool changed = op.run(files->base(), files->spare(), ops);
    files->base().lock_waiter = nullptr;
    if (pauses) pauses->all += ops.pauses, pauses->for_a_record += waits.asked;
    for (const auto& board : boards) board->finish();
    std::vector<std::string> either;
    for (std::size_t b = 0; op.replaces_earlier && b < ops.done_before_holders_look.size(); ++b)
        if (ops.done_before_holders_look[b]) {
            either.push_back(expected[b]);
            expected[b].clear();
        }
    std::erase(expected, std::string());
    const std::vector<std::string>& kept = changed ? op.after : op.unchanged;
    expected.insert(expected.end(), kept.begin(), kept.end());
    return faults_after(*files, expected, either);
}

/// How many boundaries the operation has when no board comes.
unsigned boundaries_of(const Operation& op, const Place& place) {
    const std::unique_ptr<RunFiles> files = files_for(op, place, 0);
    ScheduledOps ops(*files);
    op.run(files->base(), files->spare(), ops);
    return ops.calls;
}

/// Every placement of one board's four steps over boundaries 0 to last (each step at or
/// after the one before; a step at last comes after the operation), in order.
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

/// The schedules tried for one board: all of them when runs is 0 or covers them, else a
/// seeded sample. For two, runs drawn with the seed, the second board's message after the
/// first's (two boards' nodes keep out of each other's way; only this program's writes do
/// not).
std::vector<Schedule> schedules_for(const Boards& setting, unsigned last, unsigned runs,
                                    unsigned seed) {
    std::mt19937 random(seed);
    if (setting.count == 1) {
        std::vector<Schedule> one = every_schedule(last);
        if (runs == 0 || runs >= one.size()) return one;
        std::shuffle(one.begin(), one.end(), random);
        one.resize(runs);
        return one;
    }
    std::uniform_int_distribution<unsigned> pick(0, last);
    std::vector<Schedule> drawn(runs, Schedule(4 * setting.count));
    for (Schedule& at : drawn) {
        for (unsigned& step : at) step = pick(random);
        std::sort(at.begin(), at.end());
    }
    return drawn;
}

/// The run PAPYRON_EXPLORE_SCHEDULE asks for ("save two 1,2,3,4 5,6,7,8"), if it is of this
/// operation and setting.
bool replay_asked(const std::string& schedule, const Operation& op, const Boards& setting,
                  Schedule& at) {
    std::istringstream asked(schedule);
    std::string name, boards, steps;
    if (!(asked >> name >> boards) || name != op.name || boards != setting.name) return false;
    at.clear();
    while (asked >> steps) {
        unsigned a, b, c, d;
        if (std::sscanf(steps.c_str(), "%u,%u,%u,%u", &a, &b, &c, &d) != 4) return false;
        at.insert(at.end(), {a, b, c, d});
    }
    return at.size() == 4 * setting.count;
}

struct Tally {
    std::size_t tried = 0, failed = 0;
};

/// Tries the schedules of one operation and setting, the first few failed runs reported as
/// schedules to replay.
Tally explore(const Operation& op, const Place& place, const Boards& setting, unsigned runs,
              unsigned seed) {
    const unsigned last = boundaries_of(op, place);
    const std::vector<Schedule> schedules = schedules_for(setting, last, runs, seed);
    std::size_t failed = 0;
    Pauses pauses;
    for (const Schedule& at : schedules) {
        const std::string faults = run_once(op, place, setting, at, &pauses);
        if (!faults.empty() && ++failed <= 3)
            ADD_FAILURE() << "PAPYRON_EXPLORE_SCHEDULE='" << words(op, setting, at)
                          << "': " << faults;
    }
    std::printf(
        "%s (%s board%s): %u boundaries, %zu runs, %zu failed, %u pauses (%u for a "
        "record)\n",
        op.name, setting.name, place.real ? ", real file system" : "", last, schedules.size(),
        failed, pauses.all, pauses.for_a_record);
    return {schedules.size(), failed};
}

/// The board settings PAPYRON_EXPLORE_BOARDS names ("one,two"); unset, all of them.
bool boards_asked(const Boards& setting) {
    const char* asked = std::getenv("PAPYRON_EXPLORE_BOARDS");
    const std::string names = asked && *asked ? asked : "one,kept-open,by-turns,two";
    std::istringstream list(names);
    for (std::string name; std::getline(list, name, ',');)
        if (name == setting.name) return true;
    return false;
}

/// Replays a schedule's run ("save two 1,2,3,4 5,6,7,8") on both file systems; false when the
/// schedule is not of this operation and setting.
bool replay(const std::string& schedule, const Operation& op, const Boards& setting) {
    Schedule asked;
    if (!replay_asked(schedule, op, setting, asked)) return false;
    for (const bool real : {false, true})
        EXPECT_EQ(run_once(op, place_for(op, real), setting, asked), "")
            << words(op, setting, asked) << (real ? " (real file system)" : "");
    std::printf("replayed: %s\n", words(op, setting, asked).c_str());
    return true;
}

TEST(ProtocolExplorer, EveryPlacementOfTheBoardsStepsLeavesEveryMessageWhole) {
    const unsigned runs = env_number("PAPYRON_EXPLORE_RUNS", 100);
    const unsigned pairs = env_number("PAPYRON_EXPLORE_PAIRS", runs == 0 ? 2000 : runs);
    const unsigned real_runs = env_number("PAPYRON_EXPLORE_REAL_RUNS", 5);
    const unsigned seed = env_number("PAPYRON_EXPLORE_SEED", 1);
    const char* only = std::getenv("PAPYRON_EXPLORE_ONLY");
    const bool replaying = std::getenv("PAPYRON_EXPLORE_SCHEDULE") != nullptr;
    Tally all;
    unsigned replayed = 0;
    for (const Operation& op : operations()) {
        if (only && *only && std::string(only) != op.name) continue;
        const Place simulated = place_for(op, false), real = place_for(op, true);
        for (const Boards& setting : board_settings) {
            if (!replaying && !boards_asked(setting)) continue;
            if (replaying) {
                replayed += replay(std::getenv("PAPYRON_EXPLORE_SCHEDULE"), op, setting) ? 1 : 0;
                continue;
            }
            for (const Place* place : {&simulated, &real}) {
                const unsigned count = place->real ? real_runs : setting.count == 1 ? runs : pairs;
                if (place->real && count == 0) continue;
                const Tally tally = explore(op, *place, setting, count, seed);
                all.tried += tally.tried;
                all.failed += tally.failed;
            }
        }
    }
    if (replaying)
        EXPECT_EQ(replayed, 1u) << "PAPYRON_EXPLORE_SCHEDULE is an operation (compress, save, "
                                   "mark, import, restore, repair), a board setting (one, "
                                   "kept-open, by-turns, two) and four steps a board";
    else
        std::printf("%zu interleavings tried, %zu failed\n", all.tried, all.failed);
}

// A board writing one file at a time wrote its body at the old text file's end before the
// operation began (no record pointed at it, so the copy left it out) and its record into the
// new header file right after the renames: the record is given its body from the old file.
// The same board's record written only after the operation would have ended (50 and 60 lie
// past its last boundary when no body waits for a record; the board holding nothing between
// its writes, or holding the new header file through the end): the operation waits for it.
TEST(ProtocolExplorer, ABodyWrittenBeforeTheCopyWhoseRecordComesAfterTheRenamesIsKept) {
    const std::vector<std::string> schedules = {
        "compress by-turns 0,0,26,26", "compress by-turns 13,14,26,36",
        "restore by-turns 0,0,29,29",  "repair by-turns 0,0,26,26",
        "compress by-turns 0,0,50,50", "compress by-turns 0,0,30,60",
        "restore by-turns 0,0,50,50",  "restore by-turns 3,4,32,70",
        "repair by-turns 0,0,50,50",   "repair by-turns 0,0,30,60"};
    unsigned replayed = 0;
    for (const std::string& schedule : schedules)
        for (const Operation& op : operations())
            for (const Boards& setting : board_settings)
                replayed += replay(schedule, op, setting) ? 1 : 0;
    EXPECT_EQ(replayed, schedules.size());
}

}  // namespace
