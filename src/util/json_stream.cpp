/*
 * Parses one JSON document in a single pass, sending an event for each value, key and container
 * edge as it is met. run drives the work: open_or_scalar takes a value or opens a container, and
 * run handles the commas and closing brackets between values, with the open containers on the
 * open_ stack. Strings, keys and numbers share token_, which the next of them clears, so an event
 * must take what it needs before it returns. Events already sent are not taken back when a later
 * byte fails.
 */
#include "util/json_stream.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "screen/cp437.h"

namespace {

/// The bytes a string holds as they are: printable ASCII but '"' and '\\'.
constexpr std::array<bool, 256> plain_string_bytes = [] {
    // 0x7F is plain, since JSON bars only the control characters below 0x20. Bytes from 0x80 are
    // not, so that they stop the run and get their UTF-8 check.
    std::array<bool, 256> plain{};
    for (int c = 0x20; c < 0x80; ++c) plain[c] = c != '"' && c != '\\';
    return plain;
}();

/// How many bytes from the start are plain string bytes: sixteen looked at at once where the
/// processor can (a body's base64 is most of an export), the rest one by one.
std::size_t plain_run(std::string_view bytes) {
    std::size_t i = 0;
#if defined(__SSE2__)
    for (; i + 16 <= bytes.size(); i += 16) {
        const __m128i sixteen = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + i));
        // Signed: the upper half is below the blank too.
        const __m128i stop =
            _mm_or_si128(_mm_cmplt_epi8(sixteen, _mm_set1_epi8(0x20)),
                         _mm_or_si128(_mm_cmpeq_epi8(sixteen, _mm_set1_epi8('"')),
                                      _mm_cmpeq_epi8(sixteen, _mm_set1_epi8('\\'))));
        // The mask has one bit a byte, the lowest for the first: stops at bytes 5 and 9 give
        // 0x220, whose five trailing zeros lead to i + 5.
        if (const int mask = _mm_movemask_epi8(stop); mask != 0)
            return i + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(mask)));
    }
#endif
    while (i < bytes.size() && plain_string_bytes[static_cast<unsigned char>(bytes[i])]) ++i;
    return i;
}

bool is_space(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool is_digit(int c) {
    return c >= '0' && c <= '9';
}

class JsonStreamParser {
  public:
    JsonStreamParser(InputStream& input, JsonEvents& events, std::uint64_t longest)
        : input_(input), events_(events), longest_(longest) {}
    void run();

  private:
    // The next byte as 0 to 255, or -1 at the end of the input; through unsigned char, so that
    // 0xFF is not mistaken for the end. It may refill the buffer, which invalidates views taken
    // before.
    int peek() {
        const std::string_view bytes = input_.buffered();
        return bytes.empty() ? -1 : static_cast<unsigned char>(bytes.front());
    }
    int take() {
        const int c = peek();
        if (c >= 0) input_.consume(1);
        return c;
    }
    // The offset is that of the next byte not taken, so a check made with peek before take reports
    // the offending byte itself.
    [[noreturn]] void fail() {
        throw JsonStreamError{peek() == 0 ? "a NUL byte" : "not JSON", input_.offset()};
    }
    void expect(char c) {
        if (peek() != c) fail();
        take();
    }
    void check_length(std::uint64_t length) {
        if (length > longest_) throw JsonStreamError{"a value longer than", input_.offset()};
    }
    void skip_space();
    bool open_or_scalar();
    void key_and_colon();
    void read_string();
    void read_escape();
    void read_utf8_sequence();
    std::uint32_t read_hex4();
    void read_number();
    void read_literal(const char* word);
    void close();

    InputStream& input_;
    JsonEvents& events_;
    std::uint64_t longest_;
    std::string token_;
    std::vector<char> open_;  // '{' or '[' of each container open
};

// need_value separates two states: a value must come next, or one has just ended. In [1,2] the
// opening bracket leaves it true, 1 clears it, the comma sets it, 2 clears it, and the closing
// bracket empties open_, which ends the loop.
void JsonStreamParser::run() {
    bool need_value = true;
    for (;;) {
        if (need_value) {
            need_value = open_or_scalar();
            continue;
        }
        // With no container open the top value is complete; leaving here also keeps open_.back()
        // below from an empty stack.
        if (open_.empty()) break;
        skip_space();
        const int c = peek();
        if (c == ',') {
            take();
            if (open_.back() == '{') key_and_colon();
            // A comma commits to a value, so [1,] fails in open_or_scalar; in an object the
            // trailing comma fails sooner, in key_and_colon.
            need_value = true;
        } else if (c == (open_.back() == '{' ? '}' : ']')) {
            take();
            close();
        } else {
            fail();
        }
    }
    skip_space();
    if (peek() != -1) fail();
}

void JsonStreamParser::skip_space() {
    // Most tokens of an export follow each other with no space between them.
    if (const int c = peek(); c >= 0 && !is_space(c)) return;
    std::uint64_t run = 0;
    for (;;) {
        const std::string_view bytes = input_.buffered();
        std::size_t i = 0;
        while (i < bytes.size() && is_space(static_cast<unsigned char>(bytes[i]))) ++i;
        input_.consume(i);
        run += i;
        // run adds up across refills, so white space that spans several pieces still meets the
        // limit.
        check_length(run);
        if (i < bytes.size() || bytes.empty()) return;
    }
}

/// The value at the cursor: a scalar read whole, an empty container opened and closed, or a
/// container opened (its first key read); true when that container's first value follows.
bool JsonStreamParser::open_or_scalar() {
    skip_space();
    switch (peek()) {
        case '{':
            take();
            events_.start_object();
            skip_space();
            // An empty container is settled before it is pushed, because run accepts a closing
            // bracket only after a value.
            if (peek() == '}') {
                take();
                events_.end_object();
                return false;
            }
            open_.push_back('{');
            key_and_colon();
            return true;
        case '[':
            take();
            events_.start_array();
            skip_space();
            if (peek() == ']') {
                take();
                events_.end_array();
                return false;
            }
            open_.push_back('[');
            // Only the bracket is remembered; run comes back for the first element, so a level of
            // nesting costs one char and no call.
            return true;
        case '"':
            read_string();
            events_.string(token_);
            return false;
        case 't':
            read_literal("true"), events_.boolean(true);
            return false;
        case 'f':
            read_literal("false"), events_.boolean(false);
            return false;
        case 'n':
            read_literal("null"), events_.null();
            return false;
        default:
            if (peek() == '-' || is_digit(peek())) {
                read_number();
                return false;
            }
            fail();
    }
}

void JsonStreamParser::key_and_colon() {
    skip_space();
    if (peek() != '"') fail();
    read_string();
    events_.key(token_);
    skip_space();
    expect(':');
}

// run has matched the bracket against open_.back() already, so the stack is not empty here.
void JsonStreamParser::close() {
    const char closed = open_.back();
    open_.pop_back();
    closed == '{' ? events_.end_object() : events_.end_array();
}

// Takes a run of plain bytes whole, then deals with the one byte that stopped it, and repeats
// until the closing quote. token_ ends up with the decoded text, without quotes.
void JsonStreamParser::read_string() {
    take();  // the opening quote
    token_.clear();
    for (;;) {
        const std::string_view bytes = input_.buffered();
        if (bytes.empty()) fail();
        const std::size_t i = plain_run(bytes);
        token_.append(bytes.data(), i);
        input_.consume(i);
        check_length(token_.size());
        // The piece ended before any stop byte; the next turn gets a new piece, or fails at the
        // end of the input because the string is still open.
        if (i == bytes.size()) continue;
        const int c = peek();
        if (c == '"') {
            take();
            return;
        }
        if (c == '\\') {
            read_escape();
        } else if (c >= 0x80) {
            read_utf8_sequence();
        } else {
            fail();  // a control character
        }
    }
}

std::uint32_t JsonStreamParser::read_hex4() {
    std::uint32_t value = 0;
    for (int k = 0; k < 4; ++k) {
        const int c = peek();
        int digit = -1;
        if (is_digit(c))
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0) fail();
        take();
        // The highest digit comes first: 20AC grows as 0x2, 0x20, 0x20A, 0x20AC.
        value = value << 4 | static_cast<std::uint32_t>(digit);
    }
    return value;
}

void JsonStreamParser::read_escape() {
    take();  // the backslash
    // The two strings run in parallel: n is at index 5 of escapes, and index 5 of meanings is the
    // line feed.
    static constexpr std::string_view escapes = "\"\\/bfnrt", meanings = "\"\\/\b\f\n\r\t";
    const int c = peek();
    const std::size_t simple = c < 0 ? escapes.npos : escapes.find(static_cast<char>(c));
    if (simple != escapes.npos) {
        take();
        token_ += meanings[simple];
        return;
    }
    if (c != 'u') fail();
    take();
    std::uint32_t code = read_hex4();
    if (code >= 0xDC00 && code <= 0xDFFF) fail();  // a low surrogate alone
    if (code >= 0xD800 && code <= 0xDBFF) {
        expect('\\');
        expect('u');
        const std::uint32_t low = read_hex4();
        if (low < 0xDC00 || low > 0xDFFF) fail();
        // Each half brings ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200, which is
        // U+1F600.
        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
    }
    append_utf8(token_, static_cast<char32_t>(code));
}

/// One character of more than one byte, as RFC 3629 allows it: no overlong form, no
/// surrogate, nothing past U+10FFFF.
void JsonStreamParser::read_utf8_sequence() {
    const int lead = peek();
    int more = 0, low = 0x80, high = 0xBF;
    // low and high narrow the second byte, where the forbidden forms show: E0 80 would be
    // overlong, ED A0 a surrogate, F4 90 past U+10FFFF. A stray continuation byte, C0, C1 and F5
    // upward match no lead and fail.
    if (lead >= 0xC2 && lead <= 0xDF)
        more = 1;
    else if (lead == 0xE0)
        more = 2, low = 0xA0;
    else if (lead >= 0xE1 && lead <= 0xEC)
        more = 2;
    else if (lead == 0xED)
        more = 2, high = 0x9F;
    else if (lead >= 0xEE && lead <= 0xEF)
        more = 2;
    else if (lead == 0xF0)
        more = 3, low = 0x90;
    else if (lead >= 0xF1 && lead <= 0xF3)
        more = 3;
    else if (lead == 0xF4)
        more = 3, high = 0x8F;
    else
        fail();
    token_ += static_cast<char>(take());
    for (int k = 0; k < more; ++k) {
        const int c = peek();
        if (c < low || c > high) fail();
        token_ += static_cast<char>(take());
        // The narrower bounds held for the second byte alone; later ones may be anything from 80
        // to BF.
        low = 0x80, high = 0xBF;
    }
}

// Does not look past the word: in truex the event for true is sent, and run then fails at the x.
void JsonStreamParser::read_literal(const char* word) {
    for (const char* c = word; *c; ++c) expect(*c);
}

void JsonStreamParser::read_number() {
    token_.clear();
    // Demands at least one digit, which refuses a lone minus, 1. and 1e.
    const auto digits = [&] {
        if (!is_digit(peek())) fail();
        while (is_digit(peek())) {
            token_ += static_cast<char>(take());
            check_length(token_.size());
        }
    };
    const bool negative = peek() == '-';
    if (negative) token_ += static_cast<char>(take());
    // A leading zero stands alone: 012 is read as 0, and run then fails at the 1.
    if (peek() == '0')
        token_ += static_cast<char>(take());
    else
        digits();
    bool integer = true;
    if (peek() == '.') {
        integer = false;
        token_ += static_cast<char>(take());
        digits();
    }
    if (peek() == 'e' || peek() == 'E') {
        integer = false;
        token_ += static_cast<char>(take());
        if (peek() == '+' || peek() == '-') token_ += static_cast<char>(take());
        digits();
    }
    const char* first = token_.data();
    const char* last = first + token_.size();
    if (integer && negative) {
        std::int64_t value = 0;
        if (std::from_chars(first, last, value).ec == std::errc())
            return events_.number_integer(value);
    } else if (integer) {
        std::uint64_t value = 0;
        if (std::from_chars(first, last, value).ec == std::errc())
            return events_.number_unsigned(value);
    }
    // 18446744073709551616 is one more than 64 bits hold, so its integer conversion fails and it
    // arrives here as a double; 1e400 does not fit a double either and is refused.
    double value = 0;  // too large an integer, or a fraction
    if (std::from_chars(first, last, value).ec != std::errc() || !std::isfinite(value)) fail();
    events_.number_float(value);
}

}  // namespace

// On a normal return the input has been read to its end; the parser's state lasts for this one
// document.
void read_json_stream(InputStream& input, JsonEvents& events, std::uint64_t longest) {
    JsonStreamParser parser(input, events, longest);
    parser.run();
}
