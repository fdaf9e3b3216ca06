#include "util/message_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <iterator>
#include <string>

#include "util/encoding.h"
#include "util/raw_text.h"
#include "util/text_lines.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr char rule_byte = '\xC4';  // the frame line between the viewer's two windows
constexpr std::size_t rule_width = 71;

/// A list line's fields wherever they lie: in a decoded header or in a record as stored, each
/// as long as the header's field of that name.
struct ListFields {
    unsigned number;
    std::uint8_t flags;
    const char *to, *from, *re, *date, *time;
};

#if defined(__SSE2__)
/// Bytes at..at + 8 of a field of N bytes, the bytes past its end zeros; N is at least 8.
template <std::size_t N>
std::uint64_t eight_of(const char* field, std::size_t at) {
    std::uint64_t eight;
    if (at + 8 <= N) {
        std::memcpy(&eight, field + at, 8);
        return eight;
    }
    if (at >= N) return 0;
    std::memcpy(&eight, field + N - 8, 8);  // ending at the field's end, shifted into place
    return eight >> (8 * (at + 8 - N));
}

/// Bytes 16 * i.. of a field of N bytes, in register loads that stay within the field.
template <std::size_t N>
__m128i sixteen_of(const char* field, std::size_t i) {
    return _mm_set_epi64x(static_cast<long long>(eight_of<N>(field, 16 * i + 8)),
                          static_cast<long long>(eight_of<N>(field, 16 * i)));
}
#endif

/// One list line put together in memory and written in one piece: a listing of a whole
/// base is tens of thousands of them.
class ListLine {
  public:
    explicit ListLine(bool raw) : raw_(raw) {}
    void number(unsigned value, std::size_t width) {
        char digits[8];
        const auto length =
            static_cast<std::size_t>(std::to_chars(digits, std::end(digits), value).ptr - digits);
        blanks(width - std::min(width, length));
        text(std::string_view(digits, length));
    }
    /// The field up to its NUL, padded with blanks to width.
    template <std::size_t N>
    void field(const char* stored, std::size_t width) {
        if (!raw_ && printable_field<N>(stored, width)) return;
        const std::string_view shown = shown_text({stored, N}, raw_);
        end_ = raw_ ? std::copy(shown.begin(), shown.end(), end_) : put_cp437_as_utf8(end_, shown);
        blanks(width - std::min(width, shown.size()));
    }
    /// The field cut at width characters (one byte is one glyph), padded to it.
    template <std::size_t N>
    void cut_field(const char* stored, std::size_t width) {
        const std::string_view shown = shown_text({stored, N}, raw_).substr(0, width);
        end_ = raw_ ? std::copy(shown.begin(), shown.end(), end_) : put_cp437_as_utf8(end_, shown);
        blanks(width - shown.size());
    }
    void text(std::string_view bytes) { end_ = std::copy(bytes.begin(), bytes.end(), end_); }
    std::string_view done() const { return {line_, static_cast<std::size_t>(end_ - line_)}; }

  private:
    static std::string_view shown_text(std::string_view stored, bool raw) {
        std::size_t length = stored.size();
        if (raw) {
            while (length > 0 && stored[length - 1] == 0) --length;
        } else if (const void* nul = std::memchr(stored.data(), 0, stored.size())) {
            length = static_cast<std::size_t>(static_cast<const char*>(nul) - stored.data());
        }
        return stored.substr(0, length);
    }

    /// Most fields are printable ASCII up to their NUL, each byte its own glyph: such a field
    /// goes over sixteen bytes at a time with the blanks behind it put in the same stores.
    /// False, writing nothing, for any other.
    template <std::size_t N>
    bool printable_field([[maybe_unused]] const char* stored, [[maybe_unused]] std::size_t width) {
#if defined(__SSE2__)
        static_assert(N >= 8 && N < 64);
        constexpr std::size_t chunks = (N + 15) / 16;
        if (width > 16 * chunks) return false;
        __m128i sixteens[chunks];
        std::uint64_t nuls = 0, outside = 0;
        for (std::size_t i = 0; i < chunks; ++i) {
            sixteens[i] = sixteen_of<N>(stored, i);
            const auto shift = static_cast<unsigned>(16 * i);
            nuls |= std::uint64_t{static_cast<std::uint16_t>(
                        _mm_movemask_epi8(_mm_cmpeq_epi8(sixteens[i], _mm_setzero_si128())))}
                    << shift;
            // Signed: the upper half is below the blank too.
            outside |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(
                           _mm_or_si128(_mm_cmplt_epi8(sixteens[i], _mm_set1_epi8(0x20)),
                                        _mm_cmpgt_epi8(sixteens[i], _mm_set1_epi8(0x7E)))))}
                       << shift;
        }
        // The zeros past the field's end stand for a NUL there.
        const auto length = static_cast<std::size_t>(__builtin_ctzll(nuls | std::uint64_t{1} << N));
        if ((outside & ((std::uint64_t{1} << length) - 1)) != 0) return false;
        const __m128i blank = _mm_set1_epi8(' ');
        const __m128i ends = _mm_set1_epi8(static_cast<char>(length));
        for (std::size_t i = 0; i < chunks; ++i) {
            const __m128i at =
                _mm_add_epi8(_mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15),
                             _mm_set1_epi8(static_cast<char>(16 * i)));
            const __m128i text = _mm_cmplt_epi8(at, ends);
            _mm_storeu_si128(
                reinterpret_cast<__m128i*>(end_) + i,
                _mm_or_si128(_mm_and_si128(text, sixteens[i]), _mm_andnot_si128(text, blank)));
        }
        end_ += std::max(length, width);
        return true;
#else
        return false;
#endif
    }
    void blanks(std::size_t count) {
        end_ = std::fill_n(end_, count, ' ');
    }

    // Every field at three bytes a glyph, the blanks between them, the number and the marks;
    // the whole stores of a printable field reach at most 47 bytes past its end.
    static constexpr std::size_t capacity = 3 * sizeof(MessageHeader) + 64;
    bool raw_;
    char line_[capacity];
    char* end_ = line_;
};

void write_list_fields(Output& out, const ListFields& f, const ListWidths& widths) {
    ListLine line(out.raw());
    line.number(f.number, 5);
    const auto put = [&]<std::size_t N>(const std::array<char, N>&, const char* field,
                                        std::size_t width) {
        line.text(" ");
        if (widths.cut)
            line.template cut_field<N>(field, width);
        else
            line.template field<N>(field, width);
    };
    const MessageHeader sizes{};  // only the fields' sizes
    put(sizes.to, f.to, widths.to);
    put(sizes.from, f.from, widths.from);
    put(sizes.re, f.re, widths.re);
    put(sizes.date, f.date, 8);
    put(sizes.time, f.time, widths.cut ? 8 : 0);
    if (const std::string_view marks = flag_marks(f.flags); !marks.empty()) {
        line.text(" ");
        line.text(marks);
    }
    line.text("\n");
    out.write(line.done());
}

}  // namespace

ListWidths list_widths_for(std::size_t columns) {
    // The main screen's row: number 5, To 15, From 15, Re 16, date 8, time 8, P D, blanks
    // between: 76 columns, as on its 80-column screen. Wider than 80, each text gains in turn
    // up to its whole field; narrower than 76, Re loses first, then From and To, down to 4.
    constexpr std::size_t screen_row = 76, screen = 80, least = 4;
    ListWidths widths{15, 15, 16, true};
    std::size_t* fields[] = {&widths.to, &widths.from, &widths.re};
    const std::size_t whole[] = {30, 30, 36};
    for (std::size_t spare = columns > screen ? columns - screen : 0; spare > 0;) {
        bool grew = false;
        for (std::size_t i = 0; i < 3 && spare > 0; ++i)
            if (*fields[i] < whole[i]) {
                ++*fields[i];
                --spare;
                grew = true;
            }
        if (!grew) break;
    }
    for (std::size_t short_by = columns < screen_row ? screen_row - columns : 0; short_by > 0;) {
        bool shrank = false;
        for (std::size_t i = 3; i-- > 0 && short_by > 0;)
            if (*fields[i] > least) {
                --*fields[i];
                --short_by;
                shrank = true;
            }
        if (!shrank) break;
    }
    return widths;
}

void write_list_heading(Output& out, const ListWidths& widths) {
    const auto column = [&out](std::string_view name, std::size_t width) {
        out.write(' ');
        out.write(name.substr(0, width));
        out.blanks(width - std::min(width, name.size()));
    };
    out.write("Msg #");
    column("To", widths.to);
    column("From", widths.from);
    column("Re", widths.re);
    column("Date", 8);
    column("Time", 8);
    out.write(" P D\n");
}

void write_list_line(Output& out, const MessageHeader& h, const ListWidths& widths) {
    write_list_fields(
        out,
        {h.number, h.flags, h.to.data(), h.from.data(), h.re.data(), h.date.data(), h.time.data()},
        widths);
}

void write_list_record(Output& out, const std::uint8_t* record, std::uint8_t added_flags) {
    namespace at = header_field;
    const auto* bytes = reinterpret_cast<const char*>(record);
    const auto number =
        static_cast<unsigned>(record[at::number_at] | record[at::number_at + 1] << 8);
    write_list_fields(
        out,
        {number, static_cast<std::uint8_t>(record[at::flags_at] | added_flags), bytes + at::to_at,
         bytes + at::from_at, bytes + at::re_at, bytes + at::date_at, bytes + at::time_at},
        {});
}

namespace {

/// The bytes' glyphs in UTF-8 at text, or the bytes as stored when raw.
void put_cp437(RawText& text, std::string_view bytes, bool raw) {
    if (raw)
        text.put(bytes);
    else
        text.end_at(put_cp437_as_utf8(text.at(), bytes));
}

/// The same, padded with blanks to width characters (one byte is one character).
void put_cp437_padded(RawText& text, std::string_view bytes, std::size_t width, bool raw) {
    put_cp437(text, bytes, raw);
    for (std::size_t i = bytes.size(); i < width; ++i) text.put(' ');
}

/// The most bytes of the viewer's header: every field at three bytes a glyph, the paddings,
/// the labels and the rule.
constexpr std::size_t viewer_header_most = 3 * (sizeof(MessageHeader) + rule_width) + 160;

void put_viewer_header(RawText& text, const MessageHeader& header, bool raw) {
    text.put("Msg: ");
    const char* const number = text.at();
    text.decimal(header.number);
    for (std::size_t i = static_cast<std::size_t>(text.at() - number); i < 6; ++i) text.put(' ');
    text.put(" To: ");
    put_cp437_padded(text, shown_field(header.to, raw), 35, raw);
    text.put(' ');
    put_cp437(text, shown_field(header.date, raw), raw);
    text.put(' ');
    put_cp437(text, shown_field(header.time, raw), raw);
    text.put("\n           From: ");
    put_cp437(text, shown_field(header.from, raw), raw);
    text.put("\n             Re: ");
    // The marks in the viewer's columns: Deleted stays in its place without Private.
    const bool is_private = header.flags & MSG_PRIVATE, deleted = header.flags & MSG_DELETED;
    if (!is_private && !deleted) {
        put_cp437(text, shown_field(header.re, raw), raw);
    } else {
        put_cp437_padded(text, shown_field(header.re, raw), 36, raw);
        text.put(is_private ? " Private" : "        ");
        if (deleted) text.put(" Deleted");
    }
    text.put('\n');
    static constexpr std::array<char, rule_width> rule = [] {
        std::array<char, rule_width> bytes{};
        bytes.fill(rule_byte);
        return bytes;
    }();
    put_cp437(text, {rule.data(), rule.size()}, raw);
    text.put('\n');
}

}  // namespace

std::size_t text_lines_most(const BodyLines& lines) {
    std::size_t most = 16;  // a last conversion's whole store
    for (const std::string_view line : lines) most += 3 * line.size() + 2;
    return most;
}

void put_text_lines(RawText& text, const BodyLines& lines, bool raw,
                    bool (*quoted)(std::string_view)) {
    for (const std::string_view line : lines) {
        if (quoted && quoted(line)) text.put('>');
        put_cp437(text, line, raw);
        text.put('\n');
    }
}

void append_message_as_text(std::string& out, const MessageHeader& header, const BodyLines& lines,
                            bool raw) {
    RawText text(out, viewer_header_most + text_lines_most(lines));
    put_viewer_header(text, header, raw);
    put_text_lines(text, lines, raw);
}

void write_message_as_text(Output& out, const MessageHeader& header, const BodyLines& lines) {
    std::string text;
    append_message_as_text(text, header, lines, out.raw());
    out.write(text);
}

Json text_lines_json(const BodyLines& lines) {
    Json json = Json::array();
    for (const std::string_view line : lines) json.push_back(cp437_to_utf8(line));
    return json;
}
