/*
 * Builds the text of the failed-save notice line by line, headline first, and gives the notice its
 * look.
 */
#include "messages/save_notice.h"

#include "messages/next_steps.h"
#include "messages/save_notice_internal.h"

std::string notice_headline(const FileFailure& error) {
    const std::string reason =
        error.failed() ? error.reason() : "the message files could not be written";
    return "Message not saved: " + reason + ".";
}

std::string save_failure_text(const FileFailure& error) {
    std::string text = notice_headline(error) + "\n";
    // With no step the line is left out, so the path follows the headline directly.
    const std::string step = screen_next_step(error);
    if (!step.empty()) text += step + "\n";
    // Without a path the text ends in a newline, which wraps to an empty last line.
    if (!error.path.empty())
        text += std::string("(") + step_word(error.step) + " " + error.path + ")";
    return text;
}

NoticeLook save_failure_look(const ColorScheme& colors) {
    return {.top = 10,
            .width = 0,
            .margin = 1,
            .least_rows = 3,
            .gap_before_prompt = false,
            .attribute = colors.action_text};
}
