/*
 * Takes each row of a table of message bodies through pack_body and load_body. A grid is filled
 * from lines and packed in place, and its leading bytes are compared with the stored form; that
 * form is then loaded into a grid and read back as lines. In it a CR parts a short line from the
 * next, while a full line of 68 characters carries none.
 */
#include "msgbase/body.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// Copies without checking, so the caller must give at most grid_lines lines of at most grid_width
// characters each; the clear keeps what the grid held before out of the rest of each line.
void fill_grid(TextGrid& grid, const Lines& lines) {
    grid.clear();
    for (std::size_t k = 0; k < lines.size(); ++k)
        std::copy(lines[k].begin(), lines[k].end(), grid.data() + k * grid_width);
}

/// The grid's lines without trailing blanks, trailing empty lines dropped.
Lines lines_of(const TextGrid& grid) {
    Lines lines;
    for (int k = 0; k < grid_lines; ++k) {
        std::string line(grid.cells.begin() + k * grid_width,
                         grid.cells.begin() + (k + 1) * grid_width);
        // A line of blanks gives npos, and npos + 1 wraps to 0, so the whole line is erased.
        line.erase(line.find_last_not_of(' ') + 1);
        lines.push_back(line);
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

std::string run(char c, std::size_t n) {
    return std::string(n, c);
}

// A row needs grid or loaded, since the loading check falls back on grid when loaded is missing.
struct BodyCase {
    const char* name;
    std::optional<Lines> grid;  // packs to stored; none: a body only loaded
    std::string stored;
    std::optional<Lines> loaded;  // none: the same lines as grid
};

Lines thirty_full_lines() {
    Lines lines;
    for (int k = 0; k < grid_lines; ++k) lines.push_back(run(static_cast<char>('A' + k % 26), 68));
    return lines;
}

std::string thirty_full_lines_stored() {
    std::string stored;
    for (const auto& line : thirty_full_lines()) stored += line;
    return stored;
}

// Has to stay above body_cases: both are built at start-up in the order they stand, and the
// table's rows use it.
const std::string cr = "\r";

// Found by the body fuzzer: the 30th line was lost on the way back.
Lines thirty_with_a_full_line() {
    Lines lines{"short", run('F', 68)};
    for (int k = 3; k <= grid_lines; ++k) lines.push_back("line " + std::to_string(k));
    return lines;
}

std::string thirty_with_a_full_line_stored() {
    std::string stored = "short" + cr + run('F', 68);
    for (int k = 3; k <= grid_lines; ++k)
        stored += "line " + std::to_string(k) + (k < 30 ? cr : "");
    return stored;
}

// In the out-of-step row the full lines start at stored offsets 67 and 135, not at multiples of
// 68, so a line counts as full by its own length and not by where it lies in the body.
const BodyCase body_cases[] = {
    {"empty", Lines{}, "", std::nullopt},
    {"one word", Lines{"Hello"}, "Hello", std::nullopt},
    {"trailing blanks and empty lines dropped", Lines{"Hi   ", "", "  "}, "Hi", Lines{"Hi"}},
    {"leading empty lines", Lines{"", "", "x"}, cr + cr + "x", std::nullopt},
    {"full first line saves its CR", Lines{run('A', 68), "BBB"}, run('A', 68) + "BBB",
     std::nullopt},
    // A CR behind a full line would load back as an extra empty line.
    {"full line after a short one ends by itself", Lines{"abcde", run('C', 68), "dddd"},
     "abcde" + cr + run('C', 68) + "dddd", std::nullopt},
    {"67 characters save no byte", Lines{run('A', 67), run('B', 68)},
     run('A', 67) + cr + run('B', 68), std::nullopt},
    {"full lines out of step store no CR", Lines{run('a', 66), run('b', 68), run('c', 68), "d"},
     run('a', 66) + cr + run('b', 68) + run('c', 68) + "d", std::nullopt},
    {"thirty lines with a full one after a short one keep the last", thirty_with_a_full_line(),
     thirty_with_a_full_line_stored(), std::nullopt},
    {"all 30 lines full", thirty_full_lines(), thirty_full_lines_stored(), std::nullopt},
    {"inner blanks and control bytes kept", Lines{"a  b", "\x07\n\x1b"}, "a  b" + cr + "\x07\n\x1b",
     std::nullopt},
    {"more than 30 lines load the first 30", std::nullopt,
     [] {
         std::string body;
         for (int k = 1; k <= 32; ++k) body += std::to_string(k) + cr;
         return body;
     }(),
     [] {
         Lines lines;
         for (int k = 1; k <= 30; ++k) lines.push_back(std::to_string(k));
         return lines;
     }()},
};

TEST(Body, PacksAndLoadsTheStoredForm) {
    for (const BodyCase& c : body_cases) {
        SCOPED_TRACE(c.name);
        TextGrid grid;
        if (c.grid) {
            fill_grid(grid, *c.grid);
            std::size_t length = pack_body(grid);
            EXPECT_EQ(std::string(grid.cells.begin(), grid.cells.begin() + length), c.stored);
            // With all 30 lines full the length is 30 * 68 = 2040, so the cells need room for one
            // more byte after the text.
            EXPECT_EQ(grid.cells[length], 0);
        }
        // Garbage from an earlier use must not survive loading.
        grid.cells.fill('#');
        load_body(grid, reinterpret_cast<const std::uint8_t*>(c.stored.data()), c.stored.size());
        EXPECT_EQ(lines_of(grid), c.loaded ? *c.loaded : *c.grid);
    }
}

}  // namespace
