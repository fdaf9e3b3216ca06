#include "msgbase/failure.h"

#include <cerrno>
#include <cstring>

namespace {

struct ReasonForErrno {
    int code;
    const char* reason;
};

// EEXIST and ELOOP can only come from creating Compress's copies, which is done exclusively
// and never through a symbolic link.
constexpr ReasonForErrno plain_reasons[] = {
    {ENOSPC, "the disk is full"},
    {EDQUOT, "the disk quota is used up"},
    {EFBIG, "the file has reached the largest size allowed"},
    {EIO, "the disk reported an error"},
    {EROFS, "the disk is write-protected"},
    {EACCES, "the files may not be changed (permission denied)"},
    {EPERM, "the files may not be changed (operation not permitted)"},
    {ENOMEM, "there is not enough memory"},
    {EEXIST, "a temporary file appeared while it was being created"},
    {ELOOP, "a temporary file's name is a symbolic link"},
    {EWOULDBLOCK, "another program is using the message base"},  // its lock, waited for
};

constexpr const char* step_words[] = {"writing", "reading", "copying", "renaming", "reopening"};

bool is_upper(char ch) {
    return ch >= 'A' && ch <= 'Z';
}

}  // namespace

std::string plain_reason(int code) {
    for (const auto& entry : plain_reasons)
        if (entry.code == code) return entry.reason;
    std::string text = std::strerror(code);
    // The text goes on after a colon; a word in capitals ("RPC ...") stays as it is.
    if (text.size() > 1 && is_upper(text[0]) && !is_upper(text[1]))
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
}

const char* step_word(FileStep step) {
    return step_words[static_cast<int>(step)];
}
