/*
 * Turns a FileFailure into words. reason looks first at the refusal, whose wording comes from a
 * table with the detail fitted in, and otherwise at the errno, through a table of plain causes
 * with the system's own text as the fallback. call_failure and refusal_failure build the two
 * sorts, each leaving the other's field at its neutral value. The phrases are made to follow a
 * colon, and sentence_start adapts one that opens a sentence instead.
 */
#include "msgbase/failure.h"

#include <cerrno>
#include <cstring>
#include <utility>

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
};

// A permission refused while only reading: nothing was to be changed.
constexpr ReasonForErrno reading_reasons[] = {
    {EACCES, "the files may not be read (permission denied)"},
    {EPERM, "the files may not be read (operation not permitted)"},
};

/// A refusal's words: before, then the detail and after where it takes one.
struct RefusalWording {
    FileRefusal refusal;
    const char* before;
    const char* after = nullptr;
};

// Searched by refusal, so the order is free. A refusal without an entry, such as
// FileRefusal::none, gives empty words, and an entry without an after part ignores the detail.
constexpr RefusalWording refusal_wordings[] = {
    {FileRefusal::compress_unfinished, "a Compress has not finished"},
    {FileRefusal::base_in_use, "another program is using the message base"},
    {FileRefusal::files_held_open, "another program has the message files open"},
    {FileRefusal::base_full, "the message base already holds 65,535 messages"},
    {FileRefusal::run_past_limit, "the message base would pass 65,535 messages"},
    {FileRefusal::header_file_overfull, "the header file holds more than 65,535 records"},
    {FileRefusal::text_file_too_long, "the message text file would pass 2 GB"},
    {FileRefusal::copy_too_large, "a file would pass the largest size allowed"},
    {FileRefusal::text_file_shrank, "the message text file became shorter during the Compress"},
    {FileRefusal::header_file_ended, "the header file ended before its last message"},
    {FileRefusal::stray_header_copy, "PCHDR.TMP is in the way"},
    {FileRefusal::owner_not_given, "the message files belong to ",
     ", and this user may not give new files that owner"},
    {FileRefusal::link_leads_nowhere, "it is a link to ", ", which does not exist"},
    {FileRefusal::not_ordinary_file, "it is ", ", not an ordinary file"},
};

// step_word indexes this by FileStep's value without a check: the words must keep the enum's
// order, and a new step needs its word at the same place.
constexpr const char* step_words[] = {"writing",  "reading",   "copying",
                                      "renaming", "reopening", "opening"};

bool is_upper(char ch) {
    return ch >= 'A' && ch <= 'Z';
}

}  // namespace

std::string FileFailure::reason() const {
    if (refusal != FileRefusal::none) return refusal_words(refusal, detail);
    // Only the codes in reading_reasons read differently while reading; any other code falls
    // through to the general wording.
    if (step == FileStep::reading)
        for (const auto& entry : reading_reasons)
            if (entry.code == error) return entry.reason;
    // Code 0 is kept away from plain_reason, which would return strerror's text for it instead of
    // nothing.
    return error != 0 ? plain_reason(error) : std::string();
}

FileFailure call_failure(int code, std::string path, FileStep step) {
    return {code, FileRefusal::none, std::move(path), step, {}};
}

FileFailure refusal_failure(FileRefusal refusal, FileStep step, std::string detail) {
    // The path stays empty here; a caller that knows the file sets it afterwards, as
    // held_open_failure does.
    return {0, refusal, {}, step, std::move(detail)};
}

// With link_leads_nowhere and the detail "/mnt/base" the result is "it is a link to /mnt/base,
// which does not exist".
std::string refusal_words(FileRefusal refusal, const std::string& detail) {
    for (const auto& entry : refusal_wordings)
        if (entry.refusal == refusal)
            return entry.after ? entry.before + detail + entry.after : entry.before;
    return {};
}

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

std::string sentence_start(std::string words) {
    // Words that begin with anything but a small ASCII letter, such as "PCHDR.TMP is in the way",
    // come back unchanged, and so do empty ones.
    if (!words.empty() && words[0] >= 'a' && words[0] <= 'z')
        words[0] = static_cast<char>(words[0] - 'a' + 'A');
    return words;
}
