#include "util/failure_words.h"

#include "msgbase/pair_of_copies.h"
#include "util/exit_status.h"
#include "util/hints.h"

namespace {

struct NextStep {
    FileRefusal refusal;
    std::string (*step)(const MessageBase& base);
};

std::string move_copy_away(const MessageBase&) {
    return "move it away first";
}

constexpr NextStep next_steps[] = {
    {FileRefusal::compress_unfinished, finish_step},
    {FileRefusal::stray_header_copy, move_copy_away},
};

}  // namespace

std::string finish_step(const MessageBase& base) {
    // A restore's pair is to come back as it was backed up, damage and all: repair would
    // finish it and then mend what it gave back.
    if (replacement_between_renames(base)) return "start papyron to finish it";
    return "start papyron, or run " + quoted_command(base, "repair") + ", to finish it";
}

std::string util_next_step(const MessageBase& base, const FileFailure& failure) {
    for (const auto& entry : next_steps)
        if (entry.refusal == failure.refusal) return entry.step(base);
    return {};
}

std::string failure_words(const MessageBase& base, const FileFailure& failure) {
    const std::string step = util_next_step(base, failure);
    return step.empty() ? failure.reason() : failure.reason() + ": " + step;
}

void throw_open_failure(const MessageBase& base, const FileFailure& failure) {
    throw UtilError(exit_status::unreadable, open_failure_sentence(base, failure));
}
