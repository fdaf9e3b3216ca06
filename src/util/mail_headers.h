#pragma once
// The header fields of a mail as the import reads them: encoded words (RFC 2047) decoded to
// UTF-8, the parameters of Content-Type and Content-Disposition, the name of an address.
#include <string>
#include <string_view>

/// The field's text in UTF-8: each encoded word ("=?charset?Q|B?text?=") decoded, the blanks
/// between two of them dropped; a word that does not decode stays as it is.
std::string decoded_header_text(std::string_view value);

/// The value's first part, before any ';', in lower case and trimmed: "text/plain".
std::string header_main_value(std::string_view value);
/// The named parameter (name="value" or name=value, the name in any case); empty when absent.
std::string header_parameter(std::string_view value, std::string_view name);

/// The name of the value's first address, in UTF-8: its display name ("John Smith"
/// <js@host>, or js@host (John Smith)), else the address's local part with dots and
/// underscores as blanks ("john.smith"), else empty.
std::string address_name(std::string_view value);

/// The text's blanks (tabs, runs, line ends) as one blank between words, none at its ends.
std::string single_blanks(std::string_view text);
