#pragma once
// A program test whose keys can be interleaved with checks of the screen: each check runs
// when the keys before it have been read, so a test sees every step of an operation.
#include <concepts>
#include <deque>
#include <functional>
#include <string>

#include "screen/services.h"
#include "support/program_fixture.h"

using Check = std::function<void()>;

/// One step of a script: a key, a text typed as its characters, or a check.
struct Step {
    Step(KeyCode k) : keys(1, k) {}
    Step(char c) : keys(1, static_cast<std::uint8_t>(c)) {}
    Step(const char* text) {
        for (; *text; ++text) keys.push_back(static_cast<std::uint8_t>(*text));
    }
    template <std::invocable F>
    Step(F f) : check(std::move(f)) {}
    std::vector<KeyCode> keys;
    Check check;
};

struct MessageTest : ProgramTest {
    std::deque<Step> steps;

    /// Queues keys (a KeyCode, or a string typed as its characters) and checks.
    void script(std::initializer_list<Step> queued) {
        steps.insert(steps.end(), queued);
        platform.on_keys_exhausted = [this]() { return next_scripted_key(); };
    }
    KeyCode next_scripted_key() {
        while (!steps.empty()) {
            Step step = std::move(steps.front());
            steps.pop_front();
            if (step.check) step.check();
            if (step.keys.empty()) continue;
            // The rest of a text is read from the list before the script is asked again.
            for (std::size_t i = 1; i < step.keys.size(); ++i) platform.push_key(step.keys[i]);
            return step.keys[0];
        }
        throw std::runtime_error("the scripted keys are used up");
    }
    /// Every cell as before but the status row, which operations leave blank for the menu.
    void expect_screen_as(const ScreenCells& before) const {
        for (int i = 0; i < screen_columns * screen_rows; ++i) {
            if (i / screen_columns + 1 == status_row) continue;
            EXPECT_EQ(ctx.console.cells()[i], before[i])
                << "column " << i % screen_columns + 1 << ", row " << i / screen_columns + 1;
        }
    }
    /// Row 24 without its centring blanks.
    std::string status() const {
        const std::string text = row(24);
        const auto first = text.find_first_not_of(' ');
        return first == std::string::npos
                   ? ""
                   : text.substr(first, text.find_last_not_of(' ') - first + 1);
    }
};

inline std::string padded(const std::string& text, std::size_t width) {
    return text + std::string(width > text.size() ? width - text.size() : 0, ' ');
}
