// board_sim DIR COUNT [PAUSE_US] [--keep-open | --by-turns] [--tag TAG]: appends COUNT messages to
// the message base in DIR the way a board's host mode does, taking no lock: the body at the end of
// the text file, then the 128-byte record at the end of the header file, numbered from the header
// file's size. By default each file is opened and closed for every message; with
// --keep-open both stay open for the whole run; with --by-turns one file at a time (the body
// written and the text file closed before the header file is opened). PAUSE_US microseconds
// pass between messages
// (default 1000). Prints one line per message appended, "NUMBER OFFSET BODY", to standard
// output, so a test can look for every one afterwards; exits 1 when a write fails.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "msgbase/header.h"
#include "msgbase/message_base.h"

namespace {

struct Options {
    std::string prefix;
    unsigned long count = 0;
    unsigned long pause_us = 1000;
    bool keep_open = false;
    bool by_turns = false;
    std::string tag = "BOARD";
};

/// The two files while they are open; -1 between messages when they are not kept open.
struct BoardFiles {
    std::string header_path;
    std::string text_path;
    int header = -1;
    int text = -1;
};

int usage() {
    std::fprintf(stderr,
                 "usage: board_sim DIR COUNT [PAUSE_US] [--keep-open | --by-turns] [--tag TAG]\n");
    return 2;
}

bool parse(int argc, char** argv, Options& options) {
    int positional = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--keep-open") {
            options.keep_open = true;
        } else if (arg == "--by-turns") {
            options.by_turns = true;
        } else if (arg == "--tag" && i + 1 < argc) {
            options.tag = argv[++i];
        } else if (positional == 0) {
            options.prefix = arg.back() == '/' ? arg : arg + "/";
            ++positional;
        } else {
            char* end = nullptr;
            const unsigned long value = std::strtoul(arg.c_str(), &end, 10);
            if (*end) return false;
            (positional++ == 1 ? options.count : options.pause_us) = value;
        }
    }
    return positional >= 2 && positional <= 3 && !(options.keep_open && options.by_turns);
}

int open_one(const std::string& path) {
    return open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
}

bool open_files(BoardFiles& files) {
    files.text = open_one(files.text_path);
    files.header = open_one(files.header_path);
    return files.text >= 0 && files.header >= 0;
}

void close_files(BoardFiles& files) {
    if (files.text >= 0) close(files.text);
    if (files.header >= 0) close(files.header);
    files.text = files.header = -1;
}

/// Writes all bytes at the file's current end, as a program that seeks to the end does.
bool write_at_end(int fd, const void* data, std::size_t size, off_t& at) {
    at = lseek(fd, 0, SEEK_END);
    if (at < 0) return false;
    return write(fd, data, size) == static_cast<ssize_t>(size);
}

MessageHeader board_record(const Options& options, unsigned long index) {
    MessageHeader header;
    set_header_text(header.to, "ALL");
    set_header_text(header.from, options.tag + " CALLER");
    set_header_text(header.re, "Board message " + std::to_string(index));
    set_header_text(header.date, "12/24/26");
    set_header_text(header.time, "03:00:00");
    return header;
}

/// By turns: the text file alone open for the body, then the header file alone for the
/// record.
bool open_for_record(const Options& options, BoardFiles& files) {
    if (!options.by_turns) return true;
    close(files.text);
    files.text = -1;
    files.header = open_one(files.header_path);
    return files.header >= 0;
}

/// One message, body first; the record's number is the header file's record count + 1.
bool append_one(const Options& options, BoardFiles& files, unsigned long index) {
    if (options.by_turns) files.text = open_one(files.text_path);
    if (options.by_turns ? files.text < 0 : !options.keep_open && !open_files(files)) return false;
    const std::string body = options.tag + " " + std::to_string(index) + "\rfrom a caller";
    MessageHeader header = board_record(options, index);
    off_t body_at = 0, record_at = 0;
    bool written = write_at_end(files.text, body.data(), body.size(), body_at) &&
                   open_for_record(options, files);
    if (written) {
        header.body_offset = static_cast<std::uint32_t>(body_at);
        header.body_length = static_cast<std::uint16_t>(body.size());
        struct stat status;
        written = fstat(files.header, &status) == 0;
        header.number = static_cast<std::uint16_t>(status.st_size / header_record_size + 1);
        const HeaderBytes record = encode_header(header);
        written = written && write_at_end(files.header, record.data(), record.size(), record_at);
    }
    if (!options.keep_open) close_files(files);
    if (!written) return false;
    std::printf("%u %lld %s %lu\n", header.number, static_cast<long long>(body_at),
                options.tag.c_str(), index);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) return usage();
    BoardFiles files{options.prefix + header_file_name, options.prefix + text_file_name};
    if (options.keep_open && !open_files(files)) {
        std::perror("board_sim: opening the message files");
        return 1;
    }
    for (unsigned long i = 1; i <= options.count; ++i) {
        if (!append_one(options, files, i)) {
            std::fprintf(stderr, "board_sim: message %lu: %s\n", i, std::strerror(errno));
            return 1;
        }
        std::fflush(stdout);
        if (options.pause_us > 0 && i < options.count)
            std::this_thread::sleep_for(std::chrono::microseconds(options.pause_us));
    }
    close_files(files);
    return 0;
}
