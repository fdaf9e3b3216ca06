/*
 * Collects a file or standard input in one string through a fixed 64 KiB buffer, stops reading
 * once the text is past the limit, and turns each failure into a UtilError that names the source.
 */
#include "util/input_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "msgbase/failure.h"
#include "util/exit_status.h"

std::string read_input_file(const std::string& file, std::size_t limit, const char* what_fits) {
    const bool standard_input = file == "-";
    const int fd = standard_input ? STDIN_FILENO : open(file.c_str(), O_RDONLY | O_CLOEXEC);
    const std::string name = standard_input ? std::string("standard input") : file;
    if (fd < 0)
        throw UtilError(exit_status::unreadable,
                        "Cannot open " + name + ": " + plain_reason(errno));
    std::string text;
    char buffer[65536];
    ssize_t got = 0;
    // The limit is tested before each read, so text exceeds it by one buffer at most, however long
    // the input is.
    while (text.size() <= limit && (got = read(fd, buffer, sizeof buffer)) != 0) {
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    // Kept before close, which may change errno.
    const int error = errno;
    if (!standard_input) close(fd);
    if (got < 0)
        throw UtilError(exit_status::unreadable,
                        "Cannot read " + name + ": " + plain_reason(error));
    if (text.size() > limit)
        throw UtilError(exit_status::usage, name + " is longer than " + what_fits);
    return text;
}
