// View on an arbitrary header file, text file and key sequence: the three header lines stand
// where they belong with the record's texts, the text area shows the message's text as far
// as the file holds it, nothing is drawn outside the two windows' interiors, the screen comes
// back as it was, and neither file changes.
//
// Input: the message to view, a key count, that many key bytes, two bytes of header file
// length, the header file, the text file.
#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_keys.h"
#include "fuzz/fuzz_main_screen.h"
#include "fuzz/fuzz_support.h"
#include "messages/viewer.h"
#include "screen/services.h"

namespace {

constexpr int interior_left = 5;
constexpr int interior_right = 75;
constexpr int text_left = 6;  // the editor's 68 columns
constexpr int text_top = 7;
constexpr int text_rows = 13;

bool in_interior(int column, int row) {
    const bool header_lines = row >= 3 && row <= 5;
    const bool text_lines = row >= text_top && row < text_top + text_rows;
    return (header_lines || text_lines) && column >= interior_left && column <= interior_right;
}

bool shows_at(const Console& console, int column, int row, std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i)
        if (console.cell(column + static_cast<int>(i), row).ch !=
            static_cast<std::uint8_t>(text[i]))
            return false;
    return true;
}

// The labels end in column 20 and every text starts in column 22.
bool shows_header_lines(const Console& console, const MessageHeader& h) {
    return shows_at(console, 6, 3, "Msg: " + std::to_string(h.number)) &&
           shows_at(console, 17, 3, " To: ") && shows_at(console, 22, 3, header_text(h.to)) &&
           shows_at(console, 15, 4, " From: ") && shows_at(console, 22, 4, header_text(h.from)) &&
           shows_at(console, 17, 5, " Re: ") && shows_at(console, 22, 5, header_text(h.re));
}

// Right, Left, < and > show other messages: the header lines are then one of the base's.
bool shows_some_header(const Console& console, MessageBase& base, unsigned count) {
    for (unsigned n = 1; n <= count; ++n) {
        HeaderBytes record{};
        read_header(base, n, record);
        if (shows_header_lines(console, decode_header(record))) return true;
    }
    return false;
}

// The grid View should show: the body's bytes as far as the file has them (cut at a NUL
// when the file ends inside the body), NULs possibly shown as blanks.
void check_grid(const TextGrid& shown, const MessageHeader& h, bool whole_header,
                const std::uint8_t* texts, std::size_t text_size) {
    TextGrid expected;
    if (whole_header) {
        const std::size_t start = std::min<std::size_t>(h.body_offset, text_size);
        std::size_t length = std::min<std::size_t>(h.body_length, text_size - start);
        if (length < h.body_length)
            length = std::find(texts + start, texts + start + length, 0) - (texts + start);
        load_body(expected, texts + start, length);
    }
    for (std::size_t p = 0; p < grid_size; ++p)
        FUZZ_CHECK(shown.cells[p] == expected.cells[p] ||
                   (expected.cells[p] == 0 && shown.cells[p] == ' '));
}

void check_text_area(const Console& console, const TextGrid& grid) {
    for (int r = 0; r < text_rows; ++r)
        for (int c = 0; c < grid_width; ++c)
            FUZZ_CHECK(console.cell(text_left + c, text_top + r).ch ==
                       grid.cells[static_cast<std::size_t>(r * grid_width + c)]);
}

std::vector<std::uint8_t> file_bytes(int fd) {
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[4096];
    for (off_t at = 0;; at += static_cast<off_t>(sizeof buffer)) {
        const ssize_t got = pread(fd, buffer, sizeof buffer, at);
        if (got <= 0) break;
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    const std::uint8_t choice = in.byte();
    std::size_t key_count = 0;
    const std::uint8_t* key_bytes = in.take(in.byte(), key_count);
    std::size_t header_size = 0;
    std::size_t text_size = 0;
    const std::uint8_t* headers = in.take(in.u16(), header_size);
    const std::uint8_t* texts = in.rest(text_size);
    MemoryBase memory(headers, header_size, texts, text_size);
    const std::uint16_t count = memory.base.message_count;

    ScriptedPlatform platform;
    Context ctx(platform);
    show_main_screen(ctx, memory.base);
    if (count > 0) ctx.list.current_message = static_cast<std::uint16_t>(1 + choice % count);
    const ScreenCells before = ctx.console.cells();
    const std::uint16_t initial = ctx.list.current_message;

    // The same screen with the two windows open and nothing in them.
    ScriptedPlatform reference_platform;
    Context reference(reference_platform);
    show_main_screen(reference, memory.base);
    auto header_window = open_header_window(reference.console);
    auto body_window = open_body_window(reference.console);
    show_status(reference.console, "Press ESC to exit");

    HeaderBytes record{};
    const bool whole_header = count > 0 && read_header(ctx.base, ctx.list.current_message, record);
    const MessageHeader header = decode_header(record);
    play_keys(platform, keys_from(key_bytes, key_count), [&](std::size_t key_number) {
        for (int row = 1; row <= screen_rows; ++row)
            for (int column = 1; column <= screen_columns; ++column)
                if (!in_interior(column, row))
                    FUZZ_CHECK(ctx.console.cell(column, row) ==
                               reference.console.cell(column, row));
        FUZZ_CHECK(shows_header_lines(ctx.console, header) ||
                   (key_number > 0 && shows_some_header(ctx.console, ctx.base, count)));
        if (key_number == 0) {
            check_grid(ctx.grid, header, whole_header, texts, text_size);
            check_text_area(ctx.console, ctx.grid);
        }
    });
    const int beeps = platform.beeps();
    view_message(ctx);
    FUZZ_CHECK(count > 0 || platform.beeps() == beeps + 1);
    // The list is drawn again from another message only when the viewer moved to one.
    const bool moved = ctx.list.current_message != initial;
    for (int row = 1; row <= screen_rows && !moved; ++row)
        if (row != 24)  // the status row is blanked
            for (int column = 1; column <= screen_columns; ++column)
                FUZZ_CHECK(ctx.console.cell(column, row) ==
                           before[(row - 1) * screen_columns + column - 1]);
    const std::vector<std::uint8_t> headers_after = file_bytes(ctx.base.header_file);
    const std::vector<std::uint8_t> texts_after = file_bytes(ctx.base.text_file);
    FUZZ_CHECK(headers_after.size() == header_size &&
               std::equal(headers_after.begin(), headers_after.end(), headers));
    FUZZ_CHECK(texts_after.size() == text_size &&
               std::equal(texts_after.begin(), texts_after.end(), texts));
    return 0;
}
