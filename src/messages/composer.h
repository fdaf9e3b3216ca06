#pragma once
// Add and Reply: the header form, the text in the editor, the MESSAGE ACTION menu and the
// save at the end of the base, after which the list shows the new message.
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "messages/context.h"

/// Answers the current message: To its sender, subject "(number)-" and its subject, private
/// when it is; F5 in the editor quotes its text. Beeps when the base holds no messages or
/// the header cannot be read.
void reply_message(Context& ctx);
/// Writes a new message. Add passes no To, no subject and a blank private choice; Reply
/// passes all three, and the form is then only shown, and the text F5 quotes.
void add_message(Context& ctx, std::optional<std::string_view> to,
                 std::optional<std::string_view> subject, char private_choice,
                 std::span<const std::string> quote = {});
