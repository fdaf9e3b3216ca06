/*
 * Keeps the last accepted state of a message base in memory and checks each fresh reading of its
 * two files against it. load fills the model and has to run before the first check. check_disk
 * then takes a Disk snapshot, guesses the operation from the record count, the run of unchanged
 * leading records and the text file's identity, and hands over to one accept function. That
 * function verifies the change and, if it holds, moves the model on, so each check starts from the
 * previous one's result. check_final rereads everything, whatever the identity says.
 */
#pragma once
// What the soak expects on disk: every message with its record and body. At each menu prompt
// the files are compared with it; the one operation since the last prompt may have flipped
// one mark, appended a message (its body the text the editor's grid holds), or compressed
// the base (the messages marked for deletion gone, the rest renumbered, texts, flags and
// bodies kept). Anything else is a fault.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "messages/context.h"
#include "msgbase/body.h"
#include "msgbase/header.h"
#include "msgbase/message_base.h"

struct SoakMessage {
    HeaderBytes record;
    std::string body;
};

class SoakModel {
  public:
    // marks counts accepted flips, setting and clearing alike; removed adds up the messages that
    // went in all accepted compresses.
    struct Counts {
        unsigned saves = 0, marks = 0, compresses = 0, removed = 0;
    };

    /// Says where the run stands, for the failure messages.
    using Where = std::function<std::string()>;

    explicit SoakModel(std::string dir) : dir_(std::move(dir)) {}

    const std::vector<SoakMessage>& messages() const { return messages_; }
    const Counts& counts() const { return counts_; }

    /// Takes the base as it is on disk as the starting point.
    void load(const Context&) {
        Disk disk = read_disk(true);
        messages_.clear();
        for (unsigned i = 0; i < disk.count(); ++i) messages_.push_back(disk.message(i));
        adopt_text(disk);
    }

    /// Compares the files with the model, accepting what one operation may have done.
    void check_disk(Context& ctx, const Where& where) {
        Disk disk = read_disk();
        // count() rounds down, so a partial record at the end would go unnoticed without this
        // test. A rejected change returns with the model as it was, so the next check measures
        // against the same old state.
        if (disk.headers.size() % header_record_size != 0)
            return (void)(ADD_FAILURE()
                          << "header file of " << disk.headers.size() << " bytes " << where());
        if (disk.count() != ctx.base.message_count)
            return (void)(ADD_FAILURE() << "message_count " << ctx.base.message_count << ", file "
                                        << disk.count() << " records " << where());
        const unsigned old_count = static_cast<unsigned>(messages_.size());
        const bool same_text = disk.text_identity == text_identity_;
        // Length of the unchanged run at the front: with records 1 to 5 known and only the third
        // altered, it stops at 2. The smaller count bounds it, so neither side is read past its
        // end.
        unsigned same_records = 0;
        while (same_records < std::min(old_count, disk.count()) &&
               disk.record(same_records) == messages_[same_records].record)
            ++same_records;
        if (same_text && disk.count() == old_count && same_records == old_count) return;
        // Same text and same count but a differing record leaves only a mark, which is judged from
        // the records alone, as the snapshot may have no text here.
        if (same_text && disk.count() == old_count) return accept_mark(disk, where);
        if (disk.count() > old_count && same_records == old_count)
            return accept_append(disk, ctx, where);
        // Also reached with the count and all records unchanged when the text file's identity is
        // new, as when nothing was marked for deletion.
        accept_compress(disk, where);
    }

    /// Both files parse: whole records, every body inside the text file.
    void check_files_parse(const Where& where) {
        Disk disk = read_disk(true);
        EXPECT_EQ(disk.headers.size() % header_record_size, 0u) << where();
        // The sum is taken in 64 bits: in 32 bits an offset of 4294967295 with a length of 2 would
        // wrap to 1 and pass.
        for (unsigned i = 0; i < disk.count(); ++i) {
            const MessageHeader h = decode_header(disk.record(i));
            EXPECT_LE(std::uint64_t{h.body_offset} + h.body_length, disk.text.size())
                << "message " << i + 1 << " " << where();
        }
    }

    /// At the end: the files hold exactly the model, and nothing else lies beside them.
    void check_final(const Where& where) {
        check_files_parse(where);
        Disk disk = read_disk(true);
        ASSERT_EQ(disk.count(), messages_.size()) << where();
        for (unsigned i = 0; i < disk.count(); ++i) {
            EXPECT_EQ(disk.record(i), messages_[i].record) << "message " << i + 1;
            EXPECT_EQ(disk.body(i), messages_[i].body) << "message " << i + 1;
        }
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir_))
            names.push_back(entry.path().filename().string());
        // Directory iteration has no set order, so the names are sorted before they are compared
        // with the list.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{header_file_name, text_file_name}));
    }

  private:
    struct Disk {
        std::string headers, text;
        std::pair<ino_t, off_t> text_identity{};
        unsigned count() const {
            return static_cast<unsigned>(headers.size() / header_record_size);
        }
        // Has no bounds check of its own: i must be below count().
        HeaderBytes record(unsigned i) const {
            HeaderBytes bytes;
            std::memcpy(bytes.data(), headers.data() + i * header_record_size, header_record_size);
            return bytes;
        }
        std::string body(unsigned i) const {
            const MessageHeader h = decode_header(record(i));
            // substr throws when the start lies past the end, so such a body reads as empty; one
            // that only runs over the end comes back cut short.
            if (h.body_offset >= text.size()) return {};
            return text.substr(h.body_offset, h.body_length);
        }
        SoakMessage message(unsigned i) const { return {record(i), body(i)}; }
    };

    // Opened at the end so that tellg gives the size. For a file that can't be opened it gives -1,
    // which becomes 0, and the result is empty.
    std::string file(const char* name) const {
        std::ifstream in(dir_ + "/" + name, std::ios::binary | std::ios::ate);
        std::string bytes(static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0)), '\0');
        in.seekg(0);
        in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return bytes;
    }
    // The text file is read only when it is not the one seen last (an append or a Compress).
    Disk read_disk(bool whole = false) const {
        Disk disk;
        disk.headers = file(header_file_name);
        struct stat st {};
        if (::stat((dir_ + "/" + text_file_name).c_str(), &st) == 0)
            disk.text_identity = {st.st_ino, st.st_size};
        // When the text is skipped, disk.text stays empty. A changed record count forces the read,
        // so the append and compress paths, which compare bodies, always have it.
        if (whole || disk.text_identity != text_identity_ || messages_.empty() ||
            disk.headers.size() != messages_.size() * header_record_size)
            disk.text = file(text_file_name);
        return disk;
    }

    void accept_mark(const Disk& disk, const Where& where) {
        unsigned changed = 0, which = 0;
        for (unsigned i = 0; i < disk.count(); ++i)
            if (disk.record(i) != messages_[i].record) ++changed, which = i;
        HeaderBytes expected = messages_[which].record;
        // The XOR leaves just the flag bits that differ, so setting and clearing a mark look
        // alike. Copying the new flag byte into expected then makes any other changed byte show up
        // in the comparison.
        const std::uint8_t flip = expected[8] ^ disk.record(which)[8];
        expected[8] = disk.record(which)[8];
        if (changed != 1 || expected != disk.record(which) ||
            (flip != MSG_DELETED && flip != MSG_PRIVATE))
            return (void)(ADD_FAILURE() << changed << " records changed in place, message "
                                        << which + 1 << " beyond one mark " << where());
        messages_[which].record = disk.record(which);
        ++counts_.marks;
    }

    // Old bodies are checked first, while messages_ still holds only the old messages. Failed
    // expectations on the new ones are reported, yet the messages are still adopted, so one fault
    // isn't reported again at each later prompt.
    void accept_append(const Disk& disk, Context& ctx, const Where& where) {
        if (!bodies_kept(disk, where)) return;
        const std::size_t old_size = text_size_;
        for (unsigned i = static_cast<unsigned>(messages_.size()); i < disk.count(); ++i) {
            const MessageHeader h = decode_header(disk.record(i));
            EXPECT_EQ(h.number, i + 1) << "a saved message's number " << where();
            EXPECT_GE(h.body_offset, old_size) << "a saved body over old text " << where();
            EXPECT_LE(std::uint64_t{h.body_offset} + h.body_length, disk.text.size()) << where();
            messages_.push_back(disk.message(i));
            ++counts_.saves;
        }
        // The editor's grid still holds the text of the message saved last.
        TextGrid grid = ctx.grid;
        const std::size_t length = pack_body(grid);
        EXPECT_EQ(messages_.back().body,
                  std::string(grid.cells.begin(), grid.cells.begin() + length))
            << "the saved body is not the text written " << where();
        adopt_text(disk);
    }

    // With messages 1, 2 and 3 and the second marked, kept holds the old 1 and 3; the second
    // record on disk must carry number 2 and otherwise match the old 3.
    void accept_compress(const Disk& disk, const Where& where) {
        std::vector<SoakMessage> kept;
        for (const SoakMessage& m : messages_)
            if (!(m.record[8] & MSG_DELETED)) kept.push_back(m);
        if (disk.count() != kept.size())
            return (void)(ADD_FAILURE() << "the base went from " << messages_.size() << " to "
                                        << disk.count() << " messages, " << kept.size()
                                        << " not marked for deletion " << where());
        for (unsigned i = 0; i < disk.count(); ++i) {
            HeaderBytes record = disk.record(i);
            const MessageHeader h = decode_header(record);
            if (h.number != i + 1)
                return (void)(ADD_FAILURE() << "message " << i + 1 << " numbered " << h.number
                                            << " after Compress " << where());
            // Putting the old first six bytes back lets one comparison cover the rest of the
            // record. The number was checked above, and the new offset is tested through the body
            // it leads to.
            std::copy_n(kept[i].record.begin(), 6, record.begin());  // number and offset change
            if (record != kept[i].record || disk.body(i) != kept[i].body)
                return (void)(ADD_FAILURE()
                              << "message " << i + 1 << " changed by Compress beyond its number "
                              << where());
            kept[i].record = disk.record(i);
        }
        // Counted before the move below replaces the old list.
        counts_.removed += static_cast<unsigned>(messages_.size() - kept.size());
        ++counts_.compresses;
        messages_ = std::move(kept);
        adopt_text(disk);
    }

    // Compares by position, so the snapshot needs at least as many records as the model, and its
    // text must have been read.
    bool bodies_kept(const Disk& disk, const Where& where) {
        for (unsigned i = 0; i < messages_.size(); ++i)
            if (disk.body(i) != messages_[i].body) {
                ADD_FAILURE() << "body of message " << i + 1 << " changed " << where();
                return false;
            }
        return true;
    }
    // Needs a snapshot with its text read: a skipped text would set text_size_ to 0, and the next
    // append's offset check would then accept any offset.
    void adopt_text(const Disk& disk) {
        text_identity_ = disk.text_identity;
        text_size_ = disk.text.size();
    }

    std::string dir_;
    std::vector<SoakMessage> messages_;
    // Inode number and size of the text file last adopted. A replaced file differs in the first,
    // an append of a non-empty body in the second.
    std::pair<ino_t, off_t> text_identity_{};
    std::size_t text_size_ = 0;
    Counts counts_;
};
