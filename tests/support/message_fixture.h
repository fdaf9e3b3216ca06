#pragma once
// A program test whose keys can be interleaved with checks of the screen: each check runs
// when the keys before it have been read, so a test sees every step of an operation.
#include <deque>
#include <functional>
#include <string>
#include <variant>

#include "support/program_fixture.h"

using Check = std::function<void()>;
using Step = std::variant<KeyCode, std::string, Check>;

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
            if (auto* check = std::get_if<Check>(&step)) {
                (*check)();
            } else if (auto* text = std::get_if<std::string>(&step)) {
                for (std::size_t i = 1; i < text->size(); ++i)
                    steps.insert(steps.begin() + static_cast<long>(i - 1),
                                 Step{static_cast<KeyCode>(static_cast<std::uint8_t>((*text)[i]))});
                if (!text->empty()) return static_cast<std::uint8_t>((*text)[0]);
            } else {
                return std::get<KeyCode>(step);
            }
        }
        throw std::runtime_error("the scripted keys are used up");
    }
    /// Row 24 without its centring blanks.
    std::string status() const {
        const std::string text = row(24);
        const auto first = text.find_first_not_of(' ');
        return first == std::string::npos ? "" : text.substr(first, text.find_last_not_of(' ') - first + 1);
    }
};

inline std::string padded(const std::string& text, std::size_t width) {
    return text + std::string(width > text.size() ? width - text.size() : 0, ' ');
}
