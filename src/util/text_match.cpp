#include "util/text_match.h"

#include <cstring>

#include "util/encoding.h"
#include "util/exit_status.h"

std::string folded(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = fold_letter(c);
    return out;
}

bool contains_folded(std::string_view text, std::string_view folded_pattern) {
    if (folded_pattern.empty()) return true;
    if (text.size() < folded_pattern.size()) return false;
    char buffer[4096];
    std::string slow;
    char* copy = buffer;
    if (text.size() > sizeof buffer) {
        slow.resize(text.size());
        copy = slow.data();
    }
    for (std::size_t i = 0; i < text.size(); ++i) copy[i] = fold_letter(text[i]);
    return memmem(copy, text.size(), folded_pattern.data(), folded_pattern.size()) != nullptr;
}

std::string cp437_argument(const std::string& utf8, const std::string& option) {
    Utf8Failure failure;
    if (auto bytes = utf8_to_cp437(utf8, failure)) return *bytes;
    throw UsageError(option + ": " + (failure.not_utf8 ? "the text is not UTF-8" : "the character") +
                     " at byte " + std::to_string(failure.at + 1) +
                     (failure.not_utf8 ? "" : " has no code page 437 form"));
}
