// Instances sharing one base: each sees the others' appends and Compress, and several
// processes appending, marking and compressing at once lose no message and mix no write.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>

#include "messages/message_list.h"
#include "msgbase/base_lock.h"
#include "msgbase/compress_files.h"
#include "msgbase/message_base.h"
#include "screen/scripted_platform.h"
#include "support/temp_base.h"

namespace {

const DateTime saved_at{1988, 3, 5, 14, 7, 9};

/// A body that names its writer and tells whether the test may mark it deleted ('D') or
/// must find it kept ('K'); its length varies with the index.
TextGrid body_grid(int process, int index) {
    TextGrid grid;
    char line[grid_width + 1];
    std::snprintf(line, sizeof line, "P%d N%d %c", process, index, index % 3 == 0 ? 'K' : 'D');
    std::copy(line, line + std::strlen(line), grid.data());
    for (int i = 0; i < index % 60; ++i)
        grid.data()[grid_width + i] = static_cast<std::uint8_t>('a' + i % 26);
    return grid;
}

std::string stored_body(TextGrid grid) {
    const std::size_t length = pack_body(grid);
    return std::string(reinterpret_cast<const char*>(grid.data()), length);
}

MessageBase base_in(const std::string& dir) {
    MessageBase base;
    base.directory_prefix = dir + "/";
    base.header_path = dir + "/" + header_file_name;
    base.text_path = dir + "/" + text_file_name;
    return base;
}

bool append(MessageBase& base, const TextGrid& grid, std::uint16_t* number = nullptr) {
    MessageHeader header;
    set_header_text(header.to, "ALL");
    set_header_text(header.from, "SYSOP");
    FileFailure error;
    const bool appended = append_message(base, header, grid, saved_at, error);
    if (number) *number = header.number;
    return appended;
}

std::string body_of(MessageBase& base, unsigned n, MessageHeader* header = nullptr) {
    HeaderBytes bytes;
    if (!read_header(base, n, bytes)) return "(no record)";
    const MessageHeader h = decode_header(bytes);
    if (header) *header = h;
    std::string body(h.body_length + std::size_t{1}, '\0');
    read_body(base, h.body_offset, h.body_length, reinterpret_cast<std::uint8_t*>(body.data()));
    body.resize(h.body_length);
    return body;
}

/// One list on the screen of one instance.
struct Instance {
    explicit Instance(const std::string& dir) : base(base_in(dir)) {
        FileFailure error;
        opened = open_message_base(base, error);
    }
    ~Instance() { close_message_base(base); }
    MessageList list() { return {console, base, state, colour_scheme}; }
    /// Draws the page with message n current.
    void show(std::uint16_t n) {
        draw_page(list(), n);
        state.current_message = n;
        recompute_current_row(state);
    }

    ScriptedPlatform platform;
    Console console{platform};
    MessageBase base;
    ListState state;
    bool opened = false;
};

TEST(TwoInstances, EachSeesTheOthersAppendsAndCompress) {
    TempBase temp;
    Instance a(temp.dir()), b(temp.dir());
    ASSERT_TRUE(a.opened && b.opened);
    const std::string first = stored_body(body_grid(1, 1)), second = stored_body(body_grid(2, 2));

    std::uint16_t number = 0;
    ASSERT_TRUE(append(a.base, body_grid(1, 1), &number));
    EXPECT_EQ(number, 1);
    ASSERT_TRUE(append(b.base, body_grid(2, 2), &number));
    EXPECT_EQ(number, 2) << "the append follows the other instance's";
    EXPECT_EQ(b.base.message_count, 2);
    EXPECT_EQ(body_of(b.base, 1), first);

    // A marks message 1 deleted; its list shows message 2 current when B compresses.
    a.show(1);
    toggle_mark(a.list(), MSG_DELETED, 'D', 78);
    a.show(2);
    const CompressOutcome outcome = compress_files(b.base);
    ASSERT_EQ(outcome.result, CompressResult::compressed) << outcome.failure.reason();
    EXPECT_EQ(b.base.message_count, 1);

    // A's page names messages that moved: the mark is refused and the page redrawn.
    const auto before = temp.bytes(header_file_name);
    toggle_mark(a.list(), MSG_DELETED, 'D', 78);
    EXPECT_EQ(a.platform.beeps(), 1);
    EXPECT_EQ(temp.bytes(header_file_name), before) << "nothing written after the Compress";
    EXPECT_EQ(a.base.replaced_count, 1u);
    EXPECT_EQ(a.base.message_count, 1);
    EXPECT_EQ(a.state.current_message, 1) << "clamped to the smaller base";
    EXPECT_EQ(a.state.current_row, list_first_row);
    EXPECT_EQ(body_of(a.base, 1), second);

    // From the page drawn afresh, the next mark flips the message it shows.
    toggle_mark(a.list(), MSG_PRIVATE, 'P', 76);
    MessageHeader header;
    EXPECT_EQ(body_of(b.base, 1, &header), second);
    EXPECT_EQ(header.flags & MSG_PRIVATE, MSG_PRIVATE);
    ASSERT_TRUE(append(a.base, body_grid(1, 3), &number));
    EXPECT_EQ(number, 2);
    EXPECT_EQ(temp.bytes(header_file_name).size(), 2 * header_record_size);
}

/// Gives a wait up at once, as papyron-util does once --wait has passed.
struct GiveUpAtOnce : LockWaiter {
    bool keep_waiting() override { return false; }
    void stop_waiting() override {}
};

TEST(TwoInstances, AWriteUnderTheLockOfItsOwnBaseTakesItAgainWhileTheOtherStillWaits) {
    TempBase temp;
    Instance a(temp.dir()), b(temp.dir());
    ASSERT_TRUE(a.opened && b.opened);
    GiveUpAtOnce give_up;
    b.base.lock_waiter = &give_up;
    {
        const BaseWriteLock held(a.base);
        ASSERT_TRUE(held.held());
        // The file layer's own lock inside: no wait for itself, and B still shut out.
        ASSERT_TRUE(append(a.base, body_grid(1, 1)));
        EXPECT_TRUE(BaseWriteLock(b.base).gave_up());
        const CompressOutcome outcome = compress_files(a.base);
        EXPECT_EQ(outcome.result, CompressResult::compressed) << outcome.failure.reason();
        EXPECT_FALSE(append(b.base, body_grid(2, 2)));
    }
    EXPECT_TRUE(append(b.base, body_grid(2, 2))) << "let go when the outer lock goes";
    EXPECT_EQ(b.base.message_count, 2);
}

TEST(TwoInstances, ABaseCutShortElsewhereClampsTheList) {
    TempBase temp;
    temp.write_numbered(30);
    Instance a(temp.dir());
    ASSERT_TRUE(a.opened);
    a.show(25);
    ASSERT_EQ(truncate(a.base.header_path.c_str(), off_t{10} * 128), 0);
    const auto header = temp.bytes(header_file_name);
    toggle_mark(a.list(), MSG_DELETED, 'D', 78);
    EXPECT_EQ(a.platform.beeps(), 1);
    EXPECT_EQ(temp.bytes(header_file_name), header);
    EXPECT_EQ(a.base.message_count, 10);
    EXPECT_EQ(a.state.current_message, 10);
    EXPECT_EQ(a.state.top_message, 10);
    EXPECT_EQ(a.state.current_row, list_first_row);
}

/// The second rename of a Compress fails: the text file is new, the header file old.
struct SecondRenameFails : CompressFileOps {
    mutable int renames = 0;
    int rename_file(const std::string& from, const std::string& to) const override {
        if (++renames == 2) return errno = EIO, -1;
        return CompressFileOps::rename_file(from, to);
    }
};

TEST(TwoInstances, NoWriteBetweenTheRenamesOfAnUnfinishedCompress) {
    TempBase temp;
    temp.write({{.body = "one\r", .flags = MSG_DELETED}, {.body = "two\r"}, {.body = "three\r"}});
    Instance a(temp.dir()), b(temp.dir());
    ASSERT_TRUE(a.opened && b.opened);
    ASSERT_EQ(compress_files(b.base, SecondRenameFails{}).result, CompressResult::unfinished);
    const auto header = temp.bytes(header_file_name), text = temp.bytes(text_file_name);

    // The other instance must neither reopen the mixed pair nor write to it.
    std::uint16_t number = 0;
    MessageHeader refused;
    FileFailure error;
    EXPECT_FALSE(append_message(a.base, refused, body_grid(1, 1), saved_at, error));
    EXPECT_EQ(error.refusal, FileRefusal::compress_unfinished);
    a.show(2);
    toggle_mark(a.list(), MSG_DELETED, 'D', 78);
    EXPECT_EQ(a.platform.beeps(), 1);
    EXPECT_EQ(compress_files(a.base).result, CompressResult::unchanged);
    EXPECT_EQ(temp.bytes(header_file_name), header);
    EXPECT_EQ(temp.bytes(text_file_name), text);
    EXPECT_EQ(a.base.replaced_count, 0u);

    // A start finishes the job; then the instance follows it.
    ASSERT_EQ(recover_interrupted_compress(b.base), RecoveryAction::completed);
    ASSERT_TRUE(append(a.base, body_grid(1, 1), &number));
    EXPECT_EQ(number, 3);
    EXPECT_EQ(body_of(a.base, 1), "two\r");
}

// Several processes at once, each on its own handles -----------------------------------------

constexpr int process_count = 4;
constexpr int operations_each = 300;

enum class Operation { append, mark, compress };

/// The operations of one process, from its seed alone, so the parent knows what it appended.
Operation operation_for(std::mt19937& kinds) {
    const unsigned roll = kinds() % 20;
    return roll < 11 ? Operation::append : roll < 19 ? Operation::mark : Operation::compress;
}

/// Marks a random message deleted (or not) when its body allows it, as an operator would:
/// from a page drawn from the files this instance has open.
void mark_some_message(Instance& self, std::mt19937& positions) {
    if (self.base.message_count == 0) return;
    const auto n = static_cast<std::uint16_t>(1 + positions() % self.base.message_count);
    self.show(n);
    const std::string body = body_of(self.base, n);
    const std::size_t tag = body.find(' ', body.find(' ') + 1);
    if (tag == std::string::npos || body[tag + 1] != 'D') return;
    toggle_mark(self.list(), MSG_DELETED, 'D', 78);
}

/// One process's work; its exit status: 0, or which step failed.
int run_instance(const std::string& dir, int process, unsigned seed) {
    Instance self(dir);
    if (!self.opened) return 10;
    std::mt19937 kinds(seed), positions(seed * 7 + 1);
    int appended = 0;
    for (int i = 0; i < operations_each; ++i) {
        switch (operation_for(kinds)) {
            case Operation::append:
                if (!append(self.base, body_grid(process, appended++))) return 11;
                break;
            case Operation::mark:
                mark_some_message(self, positions);
                break;
            case Operation::compress: {
                if (compress_files(self.base).result != CompressResult::compressed) return 12;
                break;
            }
        }
    }
    return 0;
}

TEST(TwoInstances, ProcessesAppendingMarkingAndCompressingLoseNothing) {
    TempBase temp;
    temp.write({});
    const unsigned seed = 20261222;
    std::vector<pid_t> children;
    for (int p = 0; p < process_count; ++p) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) _exit(run_instance(temp.dir(), p, seed + p));
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }

    // What each process appended, and how often each body is in the base.
    std::map<std::string, bool> expected;  // body -> may have been marked deleted
    for (int p = 0; p < process_count; ++p) {
        std::mt19937 kinds(seed + p);
        int appended = 0;
        for (int i = 0; i < operations_each; ++i)
            if (operation_for(kinds) == Operation::append) {
                expected[stored_body(body_grid(p, appended))] = appended % 3 != 0;
                ++appended;
            }
    }
    Instance check(temp.dir());
    ASSERT_TRUE(check.opened);
    const auto header_size = temp.bytes(header_file_name).size();
    EXPECT_EQ(header_size % header_record_size, 0u) << "a whole number of records";
    const auto text_size = temp.bytes(text_file_name).size();
    std::map<std::string, int> found;
    for (unsigned n = 1; n <= check.base.message_count; ++n) {
        MessageHeader header;
        const std::string body = body_of(check.base, n, &header);
        EXPECT_EQ(header.number, n) << "numbers follow positions";
        EXPECT_LE(header.body_offset + std::size_t{header.body_length}, text_size);
        EXPECT_TRUE(expected.count(body)) << "message " << n << " holds a mixed body: " << body;
        if (!(expected.count(body) && expected[body])) {
            EXPECT_EQ(header.flags & MSG_DELETED, 0) << "a mark hit a message it did not show";
        }
        ++found[body];
    }
    int kept = 0;
    for (const auto& [body, deletable] : expected) {
        EXPECT_LE(found[body], 1) << body;
        if (!deletable) {
            EXPECT_EQ(found[body], 1) << "lost: " << body;
            ++kept;
        }
    }
    EXPECT_GT(kept, 0);
    EXPECT_LT(check.base.message_count, expected.size()) << "some Compress removed marked ones";
    // The lock leaves nothing of its own beside the base, nor does any Compress.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(temp.dir()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{header_file_name, text_file_name}));
}

}  // namespace
