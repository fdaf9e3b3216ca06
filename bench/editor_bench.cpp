// The costliest keystroke: a full 30-line grid, one paragraph from line 0, and a character
// typed in insert mode at line 0 that wraps a word (split), then refills the whole paragraph.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "editor/commands.h"
#include "editor/editor_state.h"
#include "editor/reformat.h"
#include "screen/scripted_platform.h"
#include "screen/window.h"

namespace {

constexpr int lines = 30;
constexpr int width = 68;

// Lines 0 to 28 each full up to column 66: ten words and a word of seven letters.
void fill_paragraph(std::uint8_t* grid) {
    std::memset(grid, ' ', lines * width);
    for (int l = 0; l < lines - 1; ++l) {
        std::string text;
        for (int w = 0; w < 10; ++w) text += "words ";
        text += "abcdefg";
        std::memcpy(grid + l * width, text.data(), text.size());
    }
}

// A console with the body window shown and the copy of it that the editor is handed.
struct BodyWindow {
    ScriptedPlatform platform;
    Console console{platform};
    std::unique_ptr<Window> body =
        open_window(console, 4, 6, 76, 20, nullptr, 0, border_hung, 0x0A, 0x02);
    Window text_area = narrowed(*body);
    static Window narrowed(Window w) {
        w.left += 1;
        w.width -= 3;
        return w;
    }
};

void BM_WrapAndRefillFullGrid(benchmark::State& bench) {
    BodyWindow w;
    std::uint8_t grid[lines * width + 1];
    for (auto _ : bench) {
        bench.PauseTiming();
        fill_paragraph(grid);
        EditorState s(w.console, w.text_area, grid, lines * width);
        s.edit_mode = 1;
        s.insert_mode = 1;
        s.cursor_col = 3;
        s.text_end = (lines - 1) * width - 2;
        bench.ResumeTiming();
        type_char(s, 'Q');  // pushes line 0's last word over: split, then refill from line 1
        benchmark::DoNotOptimize(grid);
    }
    // The refill pulled the next line's words up behind the wrapped word.
    bench.counters["refilled"] = std::memcmp(grid + width, "abcd", 4) == 0 &&
                                 grid[width + 67] == ' ' &&
                                 std::memcmp(grid + width + 8, "words", 5) == 0;
}
BENCHMARK(BM_WrapAndRefillFullGrid);

void BM_RefillFromLineZero(benchmark::State& bench) {
    BodyWindow w;
    std::uint8_t grid[lines * width + 1];
    fill_paragraph(grid);
    EditorState s(w.console, w.text_area, grid, lines * width);
    for (auto _ : bench) {
        reformat_paragraph(s, 0, 0);
        benchmark::DoNotOptimize(grid);
    }
}
BENCHMARK(BM_RefillFromLineZero);

}  // namespace

BENCHMARK_MAIN();
