#pragma once
// Add and Reply: the header form, the text in the editor, the MESSAGE ACTION menu and the
// save at the end of the base, after which the list shows the new message.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "messages/context.h"
#include "msgbase/header.h"
#include "screen/window.h"

/// Answers the current message: To its sender, subject "(number)-" and its subject, private
/// when it is. Beeps when the base holds no messages or the header cannot be read.
void reply_message(Context& ctx);
/// Writes a new message. Add passes no To, no subject and a blank private choice; Reply
/// passes all three, and the form is then only shown.
void add_message(Context& ctx, std::optional<std::string_view> to,
                 std::optional<std::string_view> subject, char private_choice);
/// The header form in the open header window: fills number, to, from, re and flags. Returns
/// 27 when the operator abandoned the message, else the key that ended the form (13 or 336).
KeyCode enter_header(Context& ctx, MessageHeader& header, std::optional<std::string_view> to,
                     std::optional<std::string_view> subject, char private_choice);
/// The editor and the MESSAGE ACTION menu until Save (true) or Abort (false); with
/// menu_first the menu comes before the editor (after a failed save).
bool compose_body(Context& ctx, const Window& body_window, bool menu_first = false);
/// The MESSAGE ACTION menu: returns 'C', 'S' or 'A'.
char message_action_menu(Context& ctx);
/// Moves the menu's highlight from item `selection` to item n, and sets selection to n.
void highlight_action(Context& ctx, int& selection, int n);
/// The reply's subject: "(number)-" and at most 32 characters of the answered subject, cut
/// to 36 characters.
std::string reply_subject(std::uint16_t number, std::string_view answered_re);
