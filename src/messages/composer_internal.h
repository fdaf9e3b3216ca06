#pragma once
// The parts of Add and Reply that the composer's files share with one another and with the
// tests: the header form (header_form.cpp), the MESSAGE ACTION menu (action_menu.cpp) and
// the reply's subject (composer.cpp).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "messages/context.h"
#include "msgbase/header.h"

/// The header form in the open header window: fills number, to, from, re and flags. Returns
/// 27 when the operator abandoned the message, else the key that ended the form (13 or 336).
KeyCode enter_header(Context& ctx, MessageHeader& header, std::optional<std::string_view> to,
                     std::optional<std::string_view> subject, char private_choice);
/// The MESSAGE ACTION menu: returns 'C', 'S' or 'A'.
char message_action_menu(Context& ctx);
/// The reply's subject: "(number)-" and at most 32 characters of the answered subject, cut
/// to 36 characters.
std::string reply_subject(std::uint16_t number, std::string_view answered_re);
