// make_base DIR N [SEED]: writes DIR/pcplus.hdr and DIR/pcplus.msg holding N messages
// (0 to 65,535) for demos, tests and benchmarks. The same seed gives the same files.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "msgbase/body.h"
#include "msgbase/header.h"
#include "msgbase/message_base.h"

namespace {

// Builds the messages one after another from a single Random stream: the header fields first, then
// the text in a grid that is reused, packed in place and written out, while a running offset ties
// each record to its body. Because all choices share that stream, adding, removing or moving a
// draw, or changing the length of one of these lists, changes the messages that follow for the
// same seed.
constexpr std::array first_names = {
    "JOHN",  "MARY",  "DAVID", "LINDA",  "ROBERT", "SUSAN", "JAMES", "KAREN",   "MICHAEL",
    "NANCY", "PETER", "CAROL", "WALTER", "HELEN",  "FRANK", "RUTH",  "GEORGE",  "JOAN",
    "PAUL",  "DIANE", "STEVE", "ALICE",  "KEVIN",  "JUDY",  "RAY",   "BARBARA", "TOM"};
constexpr std::array last_names = {"SMITH",  "JOHNSON",  "MILLER",   "DAVIS",   "WILSON", "MOORE",
                                   "TAYLOR", "ANDERSON", "THOMAS",   "JACKSON", "WHITE",  "HARRIS",
                                   "MARTIN", "BROWN",    "THOMPSON", "GARCIA",  "CLARK",  "LEWIS",
                                   "WALKER", "HALL",     "ALLEN",    "YOUNG",   "KING",   "WRIGHT"};
constexpr std::array subjects = {"Modem settings for 2400 baud",
                                 "Where is the new file area?",
                                 "Upload ratio question",
                                 "Thanks for the help",
                                 "Game door keeps crashing",
                                 "Meeting next Tuesday",
                                 "Looking for a printer driver",
                                 "Password reset please",
                                 "Hard disk for sale",
                                 "Welcome new users",
                                 "Echo mail is late again",
                                 "Best terminal program?",
                                 "Virus warning",
                                 "Time limit per call",
                                 "Swap meet this weekend",
                                 "Question about ZMODEM",
                                 "Board down on Sunday",
                                 "Trade wars high scores",
                                 "Need help with batch files",
                                 "Local user group news"};
constexpr std::array words = {
    "the",     "board",  "modem",  "file",    "upload",  "download", "call",     "night",
    "message", "system", "disk",   "program", "thanks",  "again",    "today",    "should",
    "would",   "could",  "about",  "before",  "after",   "please",   "help",     "problem",
    "works",   "fine",   "now",    "slow",    "fast",    "baud",     "line",     "busy",
    "sysop",   "user",   "new",    "old",     "version", "software", "keyboard", "screen",
    "drive",   "floppy", "memory", "card",    "install", "setup",    "and",      "but",
    "with",    "from",   "for",    "that",    "this",    "when",     "where",    "I",
    "you",     "we",     "it",     "is",      "was",     "will",     "not",      "very"};

/// A small generator of our own, so the same seed gives the same base on every platform.
struct Random {
    std::uint64_t state;
    // The seed goes through one step of the generator first, so seed 0 does not start from state
    // 0. Unsigned overflow wraps modulo 2^64, which the generator relies on.
    explicit Random(std::uint64_t seed)
        : state(seed * 6364136223846793005ULL + 1442695040888963407ULL) {}
    std::uint32_t next() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        // Keeps the top 31 bits, because the low bits of such a generator repeat after short
        // periods.
        return static_cast<std::uint32_t>(state >> 33);
    }
    // Gives 0 to n - 1; n must not be 0, as it is the divisor.
    unsigned below(unsigned n) { return next() % n; }
    // chance(30) is true for the draws 0 to 29 out of 0 to 99.
    bool chance(unsigned percent) { return below(100) < percent; }
    template <typename T, std::size_t N>
    const char* pick(const std::array<T, N>& list) {
        return list[below(N)];
    }
};

std::string person(Random& random) {
    return std::string(random.pick(first_names)) + " " + random.pick(last_names);
}

/// Writes text into one grid line (cut at 68 characters).
void put_line(TextGrid& grid, int line, std::string_view text) {
    // The line must lie inside the grid, which the callers check. Cells behind the text keep what
    // they held, so the grid has to be cleared before a message is laid out.
    std::size_t length = text.size() < grid_width ? text.size() : grid_width;
    std::memcpy(grid.data() + line * grid_width, text.data(), length);
}

/// A paragraph of ordinary words wrapped to lines of at most 66 characters.
int put_paragraph(TextGrid& grid, int line, Random& random) {
    // 6 to 55 words. If the grid fills up first, the words left over are dropped, the closing full
    // stop with them.
    unsigned word_count = 6 + random.below(50);
    std::string text;
    for (unsigned i = 0; i < word_count && line < grid_lines; ++i) {
        std::string word = random.pick(words);
        if (i == 0) word[0] = static_cast<char>(word[0] - 'a' + 'A');
        if (i + 1 == word_count) word += '.';
        // The full stop is already part of the word here, so it counts towards the width. After 60
        // characters a word of 5 still fits (60 + 1 + 5 = 66), while one of 6 starts a new line.
        if (!text.empty() && text.size() + 1 + word.size() > 66) {
            put_line(grid, line++, text);
            text.clear();
        }
        text += (text.empty() ? "" : " ") + word;
    }
    // Writes the last, partly filled line. The line returned is the next free one and may equal
    // grid_lines, so callers test it before writing.
    if (line < grid_lines && !text.empty()) put_line(grid, line++, text);
    return line;
}

/// A line of exactly 68 characters: a ruler of '=' or words filled out with '-'.
std::string full_line(Random& random) {
    if (random.chance(50)) return std::string(grid_width, '=');
    std::string text = std::string("-- ") + random.pick(subjects) + " ";
    // The longest subject has 28 characters, making 32 with the dashes and spaces around it, so
    // this pads and never cuts.
    text.resize(grid_width, '-');
    return text;
}

/// The message text: paragraphs separated by empty lines. A few messages open with a
/// 68-character line (stored without its CR) or carry one further down (stored with it).
void make_text(TextGrid& grid, Random& random) {
    // The grid still holds the packed body of the previous message.
    grid.clear();
    int line = 0;
    if (random.chance(4)) put_line(grid, line++, full_line(random));
    unsigned paragraphs = 1 + random.below(4);
    for (unsigned p = 0; p < paragraphs && line < grid_lines; ++p) {
        // This step can reach the end of the grid, which is why both lines below test again.
        if (p > 0) ++line;  // the empty line between paragraphs
        if (line < grid_lines && random.chance(3)) put_line(grid, line++, full_line(random));
        if (line < grid_lines) line = put_paragraph(grid, line, random);
    }
}

// Leaves body_offset and body_length to main, which knows them only once the text is packed.
MessageHeader make_header(unsigned number, Random& random) {
    MessageHeader header;
    header.number = static_cast<std::uint16_t>(number);
    bool to_sysop = random.chance(40);
    // 40 percent go to SYSOP, 15 percent of the rest (9 percent of all) to ALL, the others to a
    // person.
    set_header_text(header.to, to_sysop ? "SYSOP" : random.chance(15) ? "ALL" : person(random));
    // SYSOP writes only messages that are not addressed to SYSOP.
    set_header_text(header.from, !to_sysop && random.chance(30) ? "SYSOP" : person(random));
    std::string subject = random.pick(subjects);
    // A reply names an earlier message, from 1 to number - 1. Message 1 has none, and below(0)
    // would divide by zero.
    if (number > 1 && random.chance(30)) {
        char reply[48];
        std::snprintf(reply, sizeof reply, "(%u)-%s", 1 + random.below(number - 1),
                      subject.c_str());
        subject = reply;
    }
    set_header_text(header.re, subject);
    if (random.chance(10)) header.flags |= MSG_PRIVATE;
    if (random.chance(8)) header.flags |= MSG_DELETED;
    // Dates move forward through the years with the numbers; times are any time of day.
    unsigned day_number = number / 8;
    // Eight messages share a day, and each month has 28 days, so a year is 336 days and every date
    // exists. Message 1000 falls on day 125, which gives 05/14/88. The years run from 88 to 99 and
    // start again at 88 with message 32,256.
    unsigned year = 88 + day_number / 336 % 12, month = 1 + day_number / 28 % 12;
    unsigned day = 1 + day_number % 28;
    char text[32];
    std::snprintf(text, sizeof text, "%02u/%02u/%02u", month, day, year % 100);
    set_header_text(header.date, text);
    std::snprintf(text, sizeof text, "%02u:%02u:%02u", random.below(24), random.below(60),
                  random.below(60));
    set_header_text(header.time, text);
    return header;
}

// Reports a failure itself, so main just exits when it gets null. The directory must already
// exist.
std::FILE* create(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) std::perror(path.c_str());
    return file;
}

int usage() {
    std::fprintf(stderr, "usage: make_base DIR N [SEED]   (N from 0 to 65535)\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) return usage();
    char* end = nullptr;
    unsigned long count = std::strtoul(argv[2], &end, 10);
    // Text after the digits is refused; 0 is accepted and leaves two empty files.
    if (*end || count > max_message_count) return usage();
    std::uint64_t seed = argc == 4 ? std::strtoull(argv[3], nullptr, 10) : 1;

    std::string prefix = argv[1];
    if (prefix.empty() || prefix.back() != '/') prefix += '/';
    std::FILE* headers = create(prefix + header_file_name);
    // Not tried when the header file failed, so only one error is printed.
    std::FILE* texts = headers ? create(prefix + text_file_name) : nullptr;
    if (!headers || !texts) return 1;
    std::vector<char> header_buffer(1 << 20), text_buffer(1 << 20);
    // setvbuf has to come before any other use of the stream, and the buffers must outlive it;
    // both files are closed before main returns.
    std::setvbuf(headers, header_buffer.data(), _IOFBF, header_buffer.size());
    std::setvbuf(texts, text_buffer.data(), _IOFBF, text_buffer.size());

    Random random(seed);
    TextGrid grid;
    std::uint32_t offset = 0;
    for (unsigned number = 1; number <= count; ++number) {
        MessageHeader header = make_header(number, random);
        make_text(grid, random);
        std::size_t length = pack_body(grid);
        // Taken before the length is added: after bodies of 300 and 200 bytes, message 3 starts at
        // 500.
        header.body_offset = offset;
        header.body_length = static_cast<std::uint16_t>(length);
        offset += static_cast<std::uint32_t>(length);
        HeaderBytes record = encode_header(header);
        std::fwrite(grid.data(), 1, length, texts);
        std::fwrite(record.data(), 1, record.size(), headers);
    }
    // Write errors stay set on the stream, so one look after the loop covers all the fwrite calls,
    // but it must come before fclose.
    bool written = !std::ferror(texts) && !std::ferror(headers);
    // fclose stands left of && so that both files are closed even after an error. It also flushes
    // the last buffered bytes, which can fail on its own.
    written = std::fclose(texts) == 0 && written;
    written = std::fclose(headers) == 0 && written;
    if (!written) std::fprintf(stderr, "make_base: writing %s failed\n", argv[1]);
    return written ? 0 : 1;
}
