#pragma once
// A board's appends at chosen moments of an operation on the message files: the board's own
// handles, its way of writing (seek to the end, then write), and Compress's file calls with
// hooks at the moments a board may come in.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <utility>

#include "msgbase/compress_files.h"
#include "msgbase/header.h"

/// A board's message written the board's way through its own handles (or by path).
struct BoardHandles {
    int header = -1;
    int text = -1;
    BoardHandles(const std::string& header_path, const std::string& text_path)
        : header(open(header_path.c_str(), O_WRONLY)), text(open(text_path.c_str(), O_WRONLY)) {}
    ~BoardHandles() {
        close(header);
        close(text);
    }
};

/// The record goes at the header file's end, or where the board sought it before (sought_end).
inline void board_writes(int header_fd, int text_fd, const std::string& body,
                         off_t sought_end = -1) {
    const off_t at = lseek(text_fd, 0, SEEK_END);
    ASSERT_EQ(write(text_fd, body.data(), body.size()), static_cast<ssize_t>(body.size()));
    MessageHeader header;
    const off_t record_at =
        lseek(header_fd, sought_end < 0 ? 0 : sought_end, sought_end < 0 ? SEEK_END : SEEK_SET);
    header.number = static_cast<std::uint16_t>(record_at / 128 + 1);
    header.body_offset = static_cast<std::uint32_t>(at);
    header.body_length = static_cast<std::uint16_t>(body.size());
    set_header_text(header.from, "CALLER");
    const HeaderBytes record = encode_header(header);
    ASSERT_EQ(write(header_fd, record.data(), record.size()), 128);
}

/// The system's calls, with a hook after the nth sync, after each rename, at the first pause
/// and at the first look for holders after the renames.
struct HookedOps : CompressFileOps {
    mutable int syncs = 0, renames = 0;
    int hook_sync = 0;
    std::function<void()> at_sync;
    std::function<void(int)> after_rename;
    mutable std::function<void()> at_pause;
    mutable std::function<void()> at_holder_look;
    void pause() const override {
        if (at_pause) std::exchange(at_pause, nullptr)();
        CompressFileOps::pause();
    }
    std::vector<FileHolder> find_holders(const std::vector<HeldFile>& files,
                                         bool lasting) const override {
        if (!lasting && at_holder_look) std::exchange(at_holder_look, nullptr)();
        return CompressFileOps::find_holders(files, lasting);
    }
    int sync(int fd) const override {
        const int result = CompressFileOps::sync(fd);
        if (++syncs == hook_sync && at_sync) at_sync();
        return result;
    }
    int rename_file(const std::string& from, const std::string& to) const override {
        const int result = CompressFileOps::rename_file(from, to);
        if (after_rename) after_rename(++renames);
        return result;
    }
};
