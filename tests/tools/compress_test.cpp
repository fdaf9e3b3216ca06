/*
 * Drives the Compress command against real message files in a test directory and checks what is
 * left on disk, on the screen and in the list state. Most cases write a base, remember its two
 * files byte for byte, start the program on it, answer the warning with Y, then read the files
 * back as decoded headers and raw text. Failures come in through the file operations handed to
 * compress_messages, so a test can make a chosen call fail or look at the disk just before a
 * rename. The recovery cases skip the command: they lay out by hand the files an interrupted run
 * leaves and call the recovery directly. The remembered old pair must be taken before Compress
 * runs, since the unchanged check compares against it.
 */
#include "tools/compress.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>

#include "msgbase/compress_files.h"
#include "screen/services.h"
#include "support/failing_ops.h"
#include "support/program_fixture.h"
#include "tools/compress_internal.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

/// The header file's records decoded.
std::vector<MessageHeader> headers_of(const Bytes& bytes) {
    std::vector<MessageHeader> headers;
    // The bound asks for a whole record, so a partial record at the end is dropped without notice
    // and an empty file gives an empty vector. Tests that care about stray bytes compare the raw
    // file instead.
    for (std::size_t at = 0; at + header_record_size <= bytes.size(); at += header_record_size) {
        HeaderBytes record;
        std::copy_n(bytes.begin() + static_cast<long>(at), record.size(), record.begin());
        headers.push_back(decode_header(record));
    }
    return headers;
}

struct CompressTest : ProgramTest {
    // The pair as it was before Compress, the reference for unchanged(). A test that alters the
    // files after start_with() must refresh these itself.
    Bytes old_header, old_text;

    void start_with(const std::vector<TestMessage>& messages) {
        write_base(messages);
        // Read between writing the base and starting the program, so the copies hold what the test
        // wrote and not what start-up may have done to it.
        old_header = file_bytes("pcplus.hdr");
        old_text = file_bytes("pcplus.msg");
        start();
    }
    void compress(const CompressFileOps& ops = system_compress_ops()) {
        // The Y is queued before the call and answers the warning window. A notice that appears
        // later finds the queue empty and takes its key from on_keys_exhausted.
        platform.push_key('Y');
        compress_messages(ctx, ops);
    }
    // Compares whole contents and not decoded headers, so a change in an unused byte or in the
    // padding behind a text counts as well.
    bool unchanged() const {
        return file_bytes("pcplus.hdr") == old_header && file_bytes("pcplus.msg") == old_text;
    }
    bool temporaries_left() const {
        return fs::exists(base_dir() / "PCHDR.TMP") || fs::exists(base_dir() / "PCMSG.TMP");
    }
    /// Rewrites one record of the base on disk before start().
    void patch_header(unsigned n, const std::function<void(MessageHeader&)>& change) {
        Bytes bytes = file_bytes("pcplus.hdr");
        std::vector<MessageHeader> headers = headers_of(bytes);
        // n counts from 1 like message numbers, so record n starts at byte (n - 1) *
        // header_record_size; n = 3 begins after two whole records. n must lie between 1 and the
        // number of records, as nothing here checks it.
        change(headers[n - 1]);
        const HeaderBytes record = encode_header(headers[n - 1]);
        std::copy(record.begin(), record.end(), bytes.begin() + (n - 1) * header_record_size);
        write_file("pcplus.hdr", bytes);
    }
    void write_file(const std::string& name, const Bytes& bytes) {
        // Truncating matters: a shorter content written over a longer file would otherwise keep
        // the old tail. The stream is closed on return, so the bytes are there for the next
        // reader.
        std::ofstream out(base_dir() / name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
    }
};

std::vector<TestMessage> five_with_third_deleted() {
    auto messages = numbered_messages(5);
    // Bodies of 4 and 12 bytes, different from each other and from the 18 byte default, so that an
    // offset computed from the wrong message shows up in the checks.
    messages[0].body = "One.";
    messages[1].body = "Second body.";
    messages[2].flags = MSG_DELETED;
    return messages;
}

TEST_F(CompressTest, NoOrEscLeavesBothFilesAndTheList) {
    start_with(five_with_third_deleted());
    ctx.list.current_message = 2;
    for (KeyCode answer : {KeyCode{'n'}, key::esc}) {
        // The x and Enter are no answers and must each beep, which gives the 2 expected below; the
        // third key then closes the window. A lower-case n serves as well as a capital.
        platform.push_keys({'x', key::enter, answer});
        const int beeps = platform.beeps();
        compress_messages(ctx);
        EXPECT_EQ(platform.beeps() - beeps, 2) << "other keys beep";
        EXPECT_TRUE(unchanged());
        EXPECT_EQ(ctx.list.current_message, 2);
        EXPECT_FALSE(temporaries_left());
    }
}

TEST_F(CompressTest, QuestionInTheWarningWindow) {
    start_with(numbered_messages(2));
    // The callback runs when the program wants a key and none is queued, which is the moment the
    // window is fully drawn. It clears itself first, so it answers just once, and its N ends the
    // question.
    platform.on_keys_exhausted = [&]() -> KeyCode {
        EXPECT_NE(row(5, 20, 39).find(" WARNING! "), std::string::npos);
        EXPECT_EQ(row(6, 21, 37), "  Are you sure you want to remove    ");
        EXPECT_EQ(row(7, 21, 37), "  all messages marked for deletion?  ");
        // attr() takes the column first and then the row, the reverse of row(), so this is column
        // 30 of the window's first text row.
        EXPECT_EQ(attr(30, 6), 0x4F);
        EXPECT_NE(row(24).find("Press Y or N"), std::string::npos);
        platform.on_keys_exhausted = nullptr;
        return 'N';
    };
    compress_messages(ctx);
    EXPECT_EQ(row(6).find("Are you sure"), std::string::npos) << "closed";
    EXPECT_EQ(row(24), std::string(80, ' '));
}

TEST_F(CompressTest, EmptyBaseBeepsWithoutAsking) {
    start_with({});
    // No key is queued, so a question asked here would have nothing to answer it.
    compress_messages(ctx);
    EXPECT_EQ(platform.beeps(), 1);
    EXPECT_EQ(platform.keys_left(), 0u);
}

TEST_F(CompressTest, DeletedMessageGoesAndTheRestAreRenumberedAndPacked) {
    start_with(five_with_third_deleted());
    // Starting on the last message makes the return to message 1 visible; from message 1 the check
    // below would prove nothing.
    ctx.list.current_message = 5;
    FailingOps spy;
    // Before a rename both the progress box and the header copy must exist. The copy has to lie
    // beside the message files because a rename cannot cross file systems, hence the second check
    // that it is not in the working directory.
    spy.before_rename = [&] {
        EXPECT_EQ(platform.row_text(5, 32, 17), "\xBA  Compressing  \xBA");
        EXPECT_TRUE(fs::exists(base_dir() / "PCHDR.TMP")) << "next to the message files";
        EXPECT_FALSE(fs::exists(dir / "cwd" / "PCHDR.TMP"));
    };
    compress(spy);
    const std::vector<MessageHeader> headers = headers_of(file_bytes("pcplus.hdr"));
    ASSERT_EQ(headers.size(), 4u);
    for (unsigned i = 0; i < 4; ++i) EXPECT_EQ(headers[i].number, i + 1);
    // Old message 4 has moved up to position 3, as the deleted third is gone.
    EXPECT_EQ(header_text(headers[2].to), "USER 4");
    // The kept bodies in front of it are "One." with 4 bytes and "Second body." with 12, so it
    // starts at 16.
    EXPECT_EQ(headers[2].body_offset, 4u + 12u);
    const Bytes bytes = file_bytes("pcplus.msg");
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_EQ(text, "One.Second body.Body of message 4.Body of message 5.");
    EXPECT_FALSE(temporaries_left());
    EXPECT_EQ(ctx.base.message_count, 4);
    EXPECT_EQ(ctx.list.top_message, 1);
    EXPECT_EQ(ctx.list.current_message, 1);
    recompute_current_row(ctx.list);
    EXPECT_EQ(bar_row(), 4);
    // With message 1 on row 4, message 3 stands on row 6. Four messages fill rows 4 to 7, so row 8
    // must have been blanked, not left with the old fifth line.
    EXPECT_EQ(row(6, 3, 12), "    3 USER 4");
    EXPECT_EQ(row(8, 3, 12), std::string(12, ' '));
}

TEST_F(CompressTest, GapsAndBodiesOutOfOrderPackInHeaderOrderKeepingEveryOtherByte) {
    auto messages = numbered_messages(3);
    messages[0].flags = MSG_PRIVATE;
    messages[1].date = "12/31/99";
    messages[2].time = "23:59:58";
    write_base(messages);
    // Bodies: message 1 at 40, message 2 at 0, message 3 at 20, with gaps of junk.
    write_file("pcplus.msg", Bytes(60, '#'));
    const std::pair<std::uint32_t, std::string> placed[] = {
        {40, "first"}, {0, "second"}, {20, "third!"}};
    // Bodies cover bytes 40 to 44, 0 to 5 and 20 to 25; everything else up to 69 stays junk and
    // must not reach the new text.
    Bytes text(70, '#');
    for (unsigned i = 0; i < 3; ++i) {
        std::copy(placed[i].second.begin(), placed[i].second.end(), text.begin() + placed[i].first);
        patch_header(i + 1, [&](MessageHeader& h) {
            h.body_offset = placed[i].first;
            h.body_length = static_cast<std::uint16_t>(placed[i].second.size());
            // Stored numbers 90, 91 and 92 are deliberately wrong for their positions, so the 1,
            // 2, 3 expected later can come from renumbering alone.
            h.number = static_cast<std::uint16_t>(90 + i);
            // Values that differ per message in bytes the program has no use for: a record rebuilt
            // field by field instead of carried over would lose them.
            h.unused = {0xAB, static_cast<std::uint8_t>(i)};
            h.re[20] = 'z';  // a byte behind the NUL
        });
    }
    write_file("pcplus.msg", text);
    // The junk at the end left there long before: no board's body whose record is to come.
    std::filesystem::last_write_time(
        base_dir() / "pcplus.msg",
        std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    const std::vector<MessageHeader> before = headers_of(file_bytes("pcplus.hdr"));
    start();
    compress();
    const std::vector<MessageHeader> after = headers_of(file_bytes("pcplus.hdr"));
    const Bytes new_text = file_bytes("pcplus.msg");
    EXPECT_EQ(std::string(new_text.begin(), new_text.end()), "firstsecondthird!");
    ASSERT_EQ(after.size(), 3u);
    std::uint32_t offset = 0;
    for (unsigned i = 0; i < 3; ++i) {
        // The expected record is the old one with just number and offset replaced, so every other
        // field is checked for having been carried over. The lengths 5, 6 and 6 give offsets 0, 5
        // and 11.
        MessageHeader expected = before[i];
        expected.number = static_cast<std::uint16_t>(i + 1);
        expected.body_offset = offset;
        offset += expected.body_length;
        EXPECT_EQ(encode_header(after[i]), encode_header(expected)) << "message " << i + 1;
    }
}

TEST_F(CompressTest, AllDeletedLeavesTwoEmptyFilesAndAnEmptyList) {
    auto messages = numbered_messages(3);
    // A second flag is set beside the deleted one, so the test for deletion must look at the
    // single bit and not compare the whole flags value.
    for (auto& m : messages) m.flags = MSG_DELETED | MSG_PRIVATE;
    start_with(messages);
    compress();
    EXPECT_TRUE(file_bytes("pcplus.hdr").empty());
    EXPECT_TRUE(file_bytes("pcplus.msg").empty());
    EXPECT_EQ(ctx.base.message_count, 0);
    EXPECT_EQ(ctx.list.top_message, 0);
    EXPECT_EQ(ctx.list.current_message, 0);
    EXPECT_EQ(bar_row(), 0);
    EXPECT_EQ(row(4, 3, 76), std::string(76, ' '));
    EXPECT_FALSE(temporaries_left());
    // Called without a queued Y: an emptied base must take the beep-and-return path of a base that
    // was empty from the start.
    compress_messages(ctx);
    EXPECT_EQ(platform.beeps(), 1) << "nothing left to compress";
}

TEST_F(CompressTest, LongBodiesCopyWholeAndOneRunningPastTheEndIsCutToWhatExists) {
    auto messages = numbered_messages(3);
    // The last byte differs from the rest, so a copy that loses or shifts the end is caught even
    // though the other 4999 bytes are alike.
    messages[0].body.assign(5000, 'L');
    messages[0].body.back() = 'E';
    messages[2].body = "cut short";
    write_base(messages);
    // The last body claims 100 bytes; only its 9 exist.
    patch_header(3, [](MessageHeader& h) { h.body_length = 100; });
    start();
    compress();
    const std::vector<MessageHeader> headers = headers_of(file_bytes("pcplus.hdr"));
    ASSERT_EQ(headers.size(), 3u);
    EXPECT_EQ(headers[0].body_length, 5000u);
    // The record is corrected too: 100 becomes 9, so the new header does not claim bytes beyond
    // the new text.
    EXPECT_EQ(headers[2].body_length, 9u);
    const Bytes text = file_bytes("pcplus.msg");
    EXPECT_EQ(std::string(text.begin(), text.end()),
              messages[0].body + messages[1].body + "cut short");
}

TEST_F(CompressTest, NewFilesKeepThePermissionBitsOfTheOld) {
    write_base(numbered_messages(2));
    // The two files get different modes, so giving both the same mode, or swapping them, would
    // fail. Both are set before start(), which opens the files.
    fs::permissions(base_dir() / "pcplus.hdr", fs::perms(0640));
    fs::permissions(base_dir() / "pcplus.msg", fs::perms(0604));
    start();
    compress();
    EXPECT_EQ(fs::status(base_dir() / "pcplus.hdr").permissions(), fs::perms(0640));
    EXPECT_EQ(fs::status(base_dir() / "pcplus.msg").permissions(), fs::perms(0604));
}

TEST_F(CompressTest, StaleTemporariesAndSymbolicLinksAreNotWrittenThrough) {
    const fs::path victim = dir / "victim";
    std::ofstream(victim) << "keep me";
    // The link sits exactly where the header copy goes. Opening that name for writing without
    // removing it first would follow the link and overwrite the target.
    fs::create_symlink(victim, base_dir() / "PCHDR.TMP");
    // Both leftovers are planted before start(), so the test covers what start-up does with them
    // as well as the Compress after it.
    std::ofstream(base_dir() / "PCMSG.TMP") << "stale";
    start_with(numbered_messages(2));
    compress();
    EXPECT_EQ(headers_of(file_bytes("pcplus.hdr")).size(), 2u);
    std::ifstream in(victim);
    std::string kept;
    std::getline(in, kept);
    EXPECT_EQ(kept, "keep me");
    EXPECT_FALSE(temporaries_left());
}

// Every file call of a Compress made to fail in turn: before the first rename the old pair
// stays byte for byte, the temporaries go and the operator is told; after it the base is
// closed and the next start finishes the job. Either way one whole pair, never a mix.
TEST_F(CompressTest, EveryFailingCallLeavesTheOldPairOrAFinishableNewOne) {
    const auto messages = five_with_third_deleted();
    write_base(messages);
    // The pair an uninterrupted run makes.
    start();
    compress();
    const Bytes new_header = file_bytes("pcplus.hdr"), new_text = file_bytes("pcplus.msg");
    // The first base has to be closed before the loop writes a new one under the same names and
    // starts again.
    close_message_base(ctx.base);
    int unchanged_runs = 0, unfinished_runs = 0;
    // The loop has no upper bound. Each round fails one later call, and it ends at the first n
    // larger than the number of calls a complete run makes.
    for (int n = 1;; ++n) {
        SCOPED_TRACE("failing call " + std::to_string(n));
        start_with(messages);
        FailingOps ops;
        ops.fail_at = n;
        std::string notice;
        // A notice is recorded through this callback, as it waits for a key after the queued Y is
        // used up. If none appears, notice stays empty, which the branches below rely on.
        platform.on_keys_exhausted = [&]() -> KeyCode {
            notice = row(10, 7, 68) + "|" + row(11, 7, 68);
            EXPECT_NE(row(24).find("Press any key"), std::string::npos);
            platform.on_keys_exhausted = nullptr;
            return ' ';
        };
        compress(ops);
        if (ops.calls < n) break;  // no call failed: the whole run is done
        if (notice.empty()) {
            // A failure that changes nothing: closing the flushed directory's handle.
            EXPECT_EQ(file_bytes("pcplus.hdr"), new_header);
            EXPECT_EQ(file_bytes("pcplus.msg"), new_text);
            EXPECT_FALSE(temporaries_left());
        } else if (ctx.base.header_file >= 0) {
            // An open header file means the failure came before the first rename: the old pair is
            // still in use and the list still shows its 5 messages.
            ++unchanged_runs;
            EXPECT_TRUE(unchanged());
            EXPECT_FALSE(temporaries_left());
            EXPECT_EQ(notice.find("  Compress failed: the disk is full."), 0u) << notice;
            EXPECT_NE(notice.find("The message base is unchanged."), std::string::npos);
            EXPECT_EQ(ctx.list.top_message, 1);
            EXPECT_EQ(ctx.base.message_count, 5);
        } else {
            // The base was closed, so the files on disk are between the two pairs. The list must
            // be empty, because its messages no longer have files behind them.
            ++unfinished_runs;
            EXPECT_EQ(notice.find("  Compress could not finish"), 0u) << notice;
            EXPECT_EQ(ctx.list.current_message, 0);
            EXPECT_EQ(bar_row(), 0);
            start();  // the recovery at start-up
            EXPECT_EQ(file_bytes("pcplus.hdr"), new_header);
            EXPECT_EQ(file_bytes("pcplus.msg"), new_text);
            EXPECT_FALSE(temporaries_left());
        }
        // Each round must leave the base closed and the list state fresh, or the next start_with()
        // would begin from this round's leftovers.
        close_message_base(ctx.base);
        ctx.list = {};
    }
    // Guards against a loop that ends early: without it, a run in which the failures never reached
    // the copying would pass.
    EXPECT_GT(unchanged_runs, 10);
    // Opening and flushing the directory after the first rename, the second rename, opening
    // and flushing the directory after it, opening the new pair (both files, the header
    // file's size).
    EXPECT_EQ(unfinished_runs, 8);
}

/// The system's copy between files as different systems answer it: a few kilobytes at a
/// time, or not offered at all (errno), or claiming the source has ended after some bytes.
struct KernelCopyOps : CompressFileOps {
    std::size_t most = 0;        // 0: the system's own answer
    int error = 0;               // every call fails with it
    std::size_t ends_after = 0;  // answers 0 once this many bytes went over
    // Mutable because copy_range is const, as Compress receives the operations by const reference.
    mutable std::size_t moved = 0;
    mutable int calls = 0;
    ssize_t copy_range(int from, off_t from_at, int to, off_t to_at,
                       std::size_t size) const override {
        ++calls;
        // The comma sets errno first and then returns -1, the way a failed system call reports.
        if (error != 0) return errno = error, -1;
        // Checked before copying, so one large call may overshoot the limit. With 50000 and 80000
        // bytes moved by the first call, the next call is the one answered with 0.
        if (ends_after != 0 && moved >= ends_after) return 0;
        // A limit of 0 passes the size through; otherwise a call moves at most that many bytes,
        // and the caller has to ask again for the remainder.
        const ssize_t got = CompressFileOps::copy_range(from, from_at, to, to_at,
                                                        most ? std::min(size, most) : size);
        if (got > 0) moved += static_cast<std::size_t>(got);
        return got;
    }
};

/// Long bodies back to back (runs the system copies itself), one deleted between them and a
/// short one at the end.
std::vector<TestMessage> long_runs() {
    auto messages = numbered_messages(6);
    // Five bodies of 40000 bytes, each of its own letter, so swapped pieces show. Deleting the
    // third leaves two runs of 80000 bytes, messages 1 and 2, then 4 and 5.
    for (int i = 0; i < 5; ++i) messages[i].body.assign(40000, static_cast<char>('a' + i));
    messages[2].flags = MSG_DELETED;
    return messages;
}

// However the system copies (in short pieces, or not at all, or stopping early), the new
// pair is the one a copy by hand makes; a full disk in its middle leaves the old pair.
TEST_F(CompressTest, TheSystemsCopyOfLongRunsGivesTheSamePairAsACopyByHand) {
    write_base(long_runs());
    start();
    KernelCopyOps refused;
    refused.error = ENOSYS;
    compress(refused);
    // There are two long runs, so a single call shows the refusal is remembered for the second run
    // too.
    EXPECT_EQ(refused.calls, 1) << "not asked again once refused";
    const Bytes by_hand_header = file_bytes("pcplus.hdr"), by_hand_text = file_bytes("pcplus.msg");
    // Four long bodies and the 18 bytes of "Body of message 6." make 160018. This checks the
    // reference before the other cases are measured against it.
    ASSERT_EQ(by_hand_text.size(), 4u * 40000u + 18u);
    close_message_base(ctx.base);
    struct Case {
        const char* what;
        KernelCopyOps ops;
    };
    Case cases[] = {
        {"the system's own", {}}, {"pieces of 4 KB", {}}, {"EXDEV", {}},
        {"EOPNOTSUPP", {}},       {"EINVAL", {}},         {"the source ends early", {}}};
    // The settings go by index, so they must keep the order of the names above; case 0 stays as it
    // is.
    cases[1].ops.most = 4096;
    cases[2].ops.error = EXDEV;
    cases[3].ops.error = EOPNOTSUPP;
    cases[4].ops.error = EINVAL;
    cases[5].ops.ends_after = 50000;
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        start_with(long_runs());
        compress(c.ops);
        // Without this a case would also pass if Compress had copied by hand and never asked the
        // system.
        EXPECT_GT(c.ops.calls, 0);
        EXPECT_EQ(file_bytes("pcplus.hdr"), by_hand_header);
        EXPECT_EQ(file_bytes("pcplus.msg"), by_hand_text);
        EXPECT_FALSE(temporaries_left());
        close_message_base(ctx.base);
    }
    // The disk fills after a few short copies.
    struct FillingOps : KernelCopyOps {
        ssize_t copy_range(int from, off_t from_at, int to, off_t to_at,
                           std::size_t size) const override {
            // The base class counts the calls, so three go through with at most 4096 bytes each
            // and the fourth reports a full disk. Unlike the refusals above, ENOSPC must end the
            // Compress and not lead to a copy by hand.
            if (calls == 3) return errno = ENOSPC, -1;
            return KernelCopyOps::copy_range(from, from_at, to, to_at, size);
        }
    } filling;
    filling.most = 4096;
    start_with(long_runs());
    std::string notice;
    platform.on_keys_exhausted = [&]() -> KeyCode {
        notice = row(10, 7, 68);
        platform.on_keys_exhausted = nullptr;
        return ' ';
    };
    compress(filling);
    EXPECT_EQ(notice.find("  Compress failed: the disk is full."), 0u) << notice;
    EXPECT_TRUE(unchanged());
    EXPECT_FALSE(temporaries_left());
}

TEST_F(CompressTest, HeaderFileBeyondTheLastAddressableMessageIsRefused) {
    start_with(numbered_messages(2));
    // 65536 records, one more than a 16-bit message number can address. The file grows after
    // start(), so Compress itself has to notice its size.
    fs::resize_file(base_dir() / "pcplus.hdr", (65535 + 1) * header_record_size);
    // The growth is the test's own doing, so the reference is read again; otherwise unchanged()
    // would fail for the wrong reason.
    old_header = file_bytes("pcplus.hdr");
    std::string notice;
    platform.on_keys_exhausted = [&]() -> KeyCode {
        notice = row(10, 7, 68);
        platform.on_keys_exhausted = nullptr;
        return ' ';
    };
    compress();
    EXPECT_NE(notice.find("more than 65,535 records"), std::string::npos) << notice;
    EXPECT_TRUE(unchanged());
}

// The notice words the other instance's unfinished Compress whole, broken between words.
TEST_F(CompressTest, NoticeOfAnUnfinishedCompressWrapsAtWordsAndKeepsItsInstruction) {
    start_with(numbered_messages(2));
    // Written after start(), because start-up would deal with it first. It stands for a second
    // instance stopped in the middle while this one is running.
    write_file("PCHDR.TMP", old_header);  // a header copy without its text copy
    std::vector<std::string> rows;
    platform.on_keys_exhausted = [&]() -> KeyCode {
        for (int r = 10; r <= 14; ++r) rows.push_back(row(r, 7, 68));
        platform.on_keys_exhausted = nullptr;
        return ' ';
    };
    compress();
    std::vector<std::string> expected = {
        "  Compress failed: a Compress has not finished.",
        "  Quit and start the program again: it finishes the job then.",
        "  The message base is unchanged.", "", "  Press any key"};
    // Padded to the 68 columns read from the screen, so leftovers to the right of the text would
    // fail as well.
    for (std::string& line : expected) line.resize(68, ' ');
    EXPECT_EQ(rows, expected);
    EXPECT_TRUE(unchanged());
}

// Builds both pairs, leaves the old one on disk and the base closed, so each test can place the
// files of one interrupted state and call the recovery itself.
struct RecoveryTest : CompressTest {
    Bytes new_header, new_text;
    // The pair an uninterrupted Compress makes of the 5-message base, then the old pair back.
    void SetUp() override {
        CompressTest::SetUp();
        write_base(five_with_third_deleted());
        start();
        compress();
        close_message_base(ctx.base);
        new_header = file_bytes("pcplus.hdr");
        new_text = file_bytes("pcplus.msg");
        write_base(five_with_third_deleted());
        old_header = file_bytes("pcplus.hdr");
        old_text = file_bytes("pcplus.msg");
        // Gives the base its paths without start(), which would run the recovery before the test
        // could look at its result.
        locate_message_files(ctx.base, base_dir().c_str());
    }
};

TEST_F(RecoveryTest, SecondRenameIsCompletedWhenTheHeaderCopyFitsTheNewText) {
    // The state between the two renames: the new text is already in place, while the new header
    // still waits under its temporary name and the old header is in use.
    write_file("PCHDR.TMP", new_header);
    write_file("pcplus.msg", new_text);
    EXPECT_EQ(recover_interrupted_compress(ctx.base), RecoveryAction::completed);
    EXPECT_EQ(file_bytes("pcplus.hdr"), new_header);
    EXPECT_FALSE(temporaries_left());
}

TEST_F(RecoveryTest, BothCopiesLeftAreRemovedAndTheOldPairStays) {
    // Neither rename has happened, so the old pair is whole and the copies can go.
    write_file("PCHDR.TMP", new_header);
    write_file("PCMSG.TMP", new_text);
    EXPECT_EQ(recover_interrupted_compress(ctx.base), RecoveryAction::cleared);
    EXPECT_TRUE(unchanged());
    EXPECT_FALSE(temporaries_left());
}

TEST_F(RecoveryTest, ALoneTextCopyIsRemoved) {
    write_file("PCMSG.TMP", new_text);
    EXPECT_EQ(recover_interrupted_compress(ctx.base), RecoveryAction::cleared);
    EXPECT_TRUE(unchanged());
    EXPECT_FALSE(temporaries_left());
}

TEST_F(RecoveryTest, CopiesThatFitNeitherCaseAreLeftAlone) {
    // Each make function builds one state on top of a fresh old pair. In all of them a header copy
    // exists that recovery cannot match to the text, so it must report the copy and touch nothing.
    struct Case {
        const char* what;
        std::function<void(RecoveryTest&)> make;
    };
    const Case cases[] = {
        {"a header copy that does not fit the old text",
         [](RecoveryTest& t) { t.write_file("PCHDR.TMP", t.new_header); }},
        {"a header copy cut inside a record",
         [](RecoveryTest& t) {
             t.write_file("pcplus.msg", t.new_text);
             // One byte short, so the size is no longer a multiple of the record size.
             t.write_file("PCHDR.TMP", Bytes(t.new_header.begin(), t.new_header.end() - 1));
         }},
        {"a header copy with a body past the text's end",
         [](RecoveryTest& t) {
             // The text loses its last byte, so the last body, ending at byte 52 by its record,
             // runs past the 51 that exist.
             t.write_file("pcplus.msg", Bytes(t.new_text.begin(), t.new_text.end() - 1));
             t.write_file("PCHDR.TMP", t.new_header);
         }},
        {"numbers not 1 to n",
         [](RecoveryTest& t) {
             t.write_file("pcplus.msg", t.new_text);
             Bytes h = t.new_header;
             h[0] = 2;
             t.write_file("PCHDR.TMP", h);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_base(five_with_third_deleted());
        // The stray copy of the previous case is still there, since recovery leaves it alone; it
        // has to be removed before the next state is built.
        fs::remove(base_dir() / "PCHDR.TMP");
        fs::remove(base_dir() / "PCMSG.TMP");
        c.make(*this);
        // Taken after make(), because some cases replace the text themselves; the comparison is
        // with the state recovery found, not with the old pair.
        const Bytes header = file_bytes("pcplus.hdr"), text = file_bytes("pcplus.msg");
        const bool had_header_copy = fs::exists(base_dir() / "PCHDR.TMP");
        EXPECT_EQ(recover_interrupted_compress(ctx.base), RecoveryAction::stray_header_copy);
        EXPECT_EQ(file_bytes("pcplus.hdr"), header);
        EXPECT_EQ(file_bytes("pcplus.msg"), text);
        EXPECT_EQ(fs::exists(base_dir() / "PCHDR.TMP"), had_header_copy);
    }
}

}  // namespace
