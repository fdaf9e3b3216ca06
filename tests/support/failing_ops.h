#pragma once
// File calls that fail the Nth call of all (counted from 1, every call of the seam counted
// together) with an error code, for the tests that make each call of an operation fail in
// turn:
//
//   for (int n = 1;; ++n) { FailingOps ops; ops.fail_at = n; run(ops); if (!ops.fired()) break; }
//
// before_rename, when set, looks at the files before each rename. With cut_off, every call
// from the Nth on fails too: the disk stays as the calls before it left it, as when the
// program is killed there.
#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "msgbase/compress_files.h"

struct FailingOps : CompressFileOps {
    mutable int calls = 0;
    int fail_at = 0;
    int code = ENOSPC;
    bool cut_off = false;
    std::function<void()> before_rename;

    bool fails() const {
        ++calls;
        const bool failing = cut_off ? calls >= fail_at : calls == fail_at;
        return failing ? (errno = code, true) : false;
    }
    /// True when the call that was to fail came: fewer calls mean the whole run was done.
    bool fired() const { return calls >= fail_at; }

    int open_file(const std::string& path, int flags) const override {
        return fails() ? -1 : CompressFileOps::open_file(path, flags);
    }
    int status(int fd, struct stat& status) const override {
        return fails() ? -1 : CompressFileOps::status(fd, status);
    }
    int path_status(const std::string& path, struct stat& status) const override {
        return fails() ? -1 : CompressFileOps::path_status(path, status);
    }
    int link_status(const std::string& path, struct stat& status) const override {
        return fails() ? -1 : CompressFileOps::link_status(path, status);
    }
    int read_link(const std::string& path, std::string& target) const override {
        return fails() ? -1 : CompressFileOps::read_link(path, target);
    }
    int resolve_links(const std::string& path, std::string& target) const override {
        return fails() ? -1 : CompressFileOps::resolve_links(path, target);
    }
    int list_directory(const std::string& path, std::vector<std::string>& names) const override {
        return fails() ? -1 : CompressFileOps::list_directory(path, names);
    }
    int lock_whole(int fd, bool wait) const override {
        return fails() ? -1 : CompressFileOps::lock_whole(fd, wait);
    }
    int append_mode(int fd, bool on) const override {
        return fails() ? -1 : CompressFileOps::append_mode(fd, on);
    }
    ssize_t read_at(int fd, void* data, std::size_t size, off_t offset) const override {
        return fails() ? -1 : CompressFileOps::read_at(fd, data, size, offset);
    }
    ssize_t write_at(int fd, const void* data, std::size_t size, off_t offset) const override {
        return fails() ? -1 : CompressFileOps::write_at(fd, data, size, offset);
    }
    int sync(int fd) const override { return fails() ? -1 : CompressFileOps::sync(fd); }
    int truncate(int fd, off_t length) const override {
        return fails() ? -1 : CompressFileOps::truncate(fd, length);
    }
    ssize_t copy_range(int from, off_t from_at, int to, off_t to_at,
                       std::size_t size) const override {
        return fails() ? -1 : CompressFileOps::copy_range(from, from_at, to, to_at, size);
    }
    int create_new(const std::string& path) const override {
        return fails() ? -1 : CompressFileOps::create_new(path);
    }
    int set_mode(int fd, mode_t mode) const override {
        return fails() ? -1 : CompressFileOps::set_mode(fd, mode);
    }
    int close_file(int fd) const override {
        // A failed close still lets go of the handle, as the system's does.
        if (!fails()) return CompressFileOps::close_file(fd);
        CompressFileOps::close_file(fd);
        return -1;
    }
    int rename_file(const std::string& from, const std::string& to) const override {
        if (before_rename) before_rename();
        return fails() ? -1 : CompressFileOps::rename_file(from, to);
    }
    int remove_file(const std::string& path) const override {
        return fails() ? -1 : CompressFileOps::remove_file(path);
    }
    int open_directory(const std::string& path) const override {
        return fails() ? -1 : CompressFileOps::open_directory(path);
    }
    int make_directory(const std::string& path) const override {
        return fails() ? -1 : CompressFileOps::make_directory(path);
    }
    int remove_directory(const std::string& path) const override {
        return fails() ? -1 : CompressFileOps::remove_directory(path);
    }
    int make_directories(const std::string& path) const override {
        return fails() ? -1 : CompressFileOps::make_directories(path);
    }
    int free_space(const std::string& path, std::uint64_t& bytes) const override {
        return fails() ? -1 : CompressFileOps::free_space(path, bytes);
    }
};

/// Every call from the Nth on fails: the disk stays as the program left it when it was killed
/// there. No other program holds the files, and the waits between looks taken again are
/// left out, since nothing answers any more.
struct CutOffOps : FailingOps {
    explicit CutOffOps(int n) {
        fail_at = n;
        cut_off = true;
    }
    void pause() const override {}
    std::vector<FileHolder> find_holders(const std::vector<HeldFile>&, bool) const override {
        return {};
    }
};

/// Cuts a job off at its second rename (every call from there on fails), as when the
/// program is killed between the renames.
inline void cut_off_at_second_rename(CutOffOps& ops) {
    int renames = 0;
    ops.before_rename = [&ops, renames]() mutable {
        if (++renames == 2) ops.fail_at = ops.calls + 1;
    };
}

/// File calls under which every look at one file fails with code, by its handle (fd) or by
/// its path: a disk that no longer answers for that file, where looking again does not help.
struct UnseeableFileOps : CompressFileOps {
    int fd = -1;
    std::string path;
    int code = EIO;
    mutable int failing_looks = -1;  // how many looks fail before the file answers; -1: all

    bool look_fails() const { return failing_looks != 0 && (--failing_looks, errno = code, true); }
    int status(int file, struct stat& status) const override {
        if (file == fd && look_fails()) return -1;
        return CompressFileOps::status(file, status);
    }
    int path_status(const std::string& at, struct stat& status) const override {
        if (at == path && look_fails()) return -1;
        return CompressFileOps::path_status(at, status);
    }
};
