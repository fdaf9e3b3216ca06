/*
 * Looks up a failure's refusal in a small table and returns the first matching sentence; a refusal
 * without an entry gives an empty string.
 */
#include "messages/next_steps.h"

namespace {

struct NextStep {
    FileRefusal refusal;
    const char* step;
};

constexpr NextStep next_steps[] = {
    {FileRefusal::compress_unfinished, restart_to_finish},
    {FileRefusal::stray_header_copy, "Move it away first."},
};

}  // namespace

std::string screen_next_step(const FileFailure& failure) {
    for (const auto& entry : next_steps)
        if (entry.refusal == failure.refusal) return entry.step;
    return {};
}
