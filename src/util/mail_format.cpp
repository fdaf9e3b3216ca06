#include "util/mail_format.h"

#include <cstdio>

#include "util/base64.h"
#include "util/dates.h"
#include "util/encoding.h"
#include "util/text_lines.h"

namespace {

constexpr const char* mail_domain = "papyron.invalid";  // a name that never resolves
constexpr std::size_t encoded_word_bytes = 30;          // keeps each word within 75 characters

bool is_printable_ascii(std::string_view text) {
    for (char c : text)
        if (c < 0x20 || c > 0x7E) return false;
    return true;
}

/// Where the next encoded word may end: at most limit bytes on, never inside a character.
std::size_t word_end(std::string_view utf8, std::size_t from, std::size_t limit) {
    std::size_t end = std::min(utf8.size(), from + limit);
    while (end < utf8.size() && end > from &&
           (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80)
        --end;
    return end;
}

/// A display name: a quoted string, or encoded words when it is not plain ASCII.
std::string display_name(std::string_view cp437) {
    if (!is_printable_ascii(cp437)) return mail_header_text(cp437);
    std::string quoted = "\"";
    for (char c : cp437) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

std::string mailbox(std::string_view cp437_name) {
    return display_name(cp437_name) + " <" + mail_address(cp437_name) + ">";
}

/// The From_ line's date, as asctime writes it: "Sat Mar  5 14:07:09 1988".
std::string from_line_date(const MessageHeader& header) {
    const auto date = parse_header_date(header_text(header.date));
    const auto time = parse_header_time(header_text(header.time));
    // A message without a date that parses gets the first second of the epoch.
    const std::string mail =
        date ? mail_date(*date, time.value_or(0)) : std::string("Thu, 01 Jan 1970 00:00:00 +0000");
    // "Sat, 05 Mar 1988 14:07:09 +0000" -> "Sat Mar  5 14:07:09 1988"
    std::string day = mail.substr(5, 2);
    if (day[0] == '0') day[0] = ' ';
    return mail.substr(0, 3) + " " + mail.substr(8, 3) + " " + day + " " + mail.substr(17, 8) +
           " " + mail.substr(12, 4);
}

std::string flags_text(std::uint8_t flags) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", flags);
    std::string text = hex;
    if (flags & MSG_PRIVATE) text += " private";
    if (flags & MSG_DELETED) text += " deleted";
    return text;
}

}  // namespace

std::string mail_header_text(std::string_view cp437) {
    if (is_printable_ascii(cp437)) return std::string(cp437);
    const std::string utf8 = cp437_to_utf8(cp437);
    std::string text;
    for (std::size_t from = 0; from < utf8.size();) {
        const std::size_t end = word_end(utf8, from, encoded_word_bytes);
        if (!text.empty()) text += "\n ";  // folded: each word on a line of its own
        text += "=?UTF-8?B?" + base64(utf8.substr(from, end - from)) + "?=";
        from = end;
    }
    return text;
}

std::string mail_address(std::string_view cp437_name) {
    std::string local;
    for (char c : cp437_name) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        const bool upper = c >= 'A' && c <= 'Z';
        if (letter || upper)
            local += upper ? static_cast<char>(c - 'A' + 'a') : c;
        else if (!local.empty() && local.back() != '.')
            local += '.';
    }
    while (!local.empty() && local.back() == '.') local.pop_back();
    return (local.empty() ? std::string("unknown") : local) + "@" + mail_domain;
}

std::string mboxrd_quoted(std::string_view line) {
    const std::size_t quotes = line.find_first_not_of('>');
    const bool from_line = quotes != std::string_view::npos && line.substr(quotes, 5) == "From ";
    std::string quoted;
    if (from_line) quoted += '>';
    return quoted.append(line);
}

void write_mbox_message(Output& out, unsigned position, const MessageHeader& header,
                        const TextGrid& grid) {
    const auto to = header_text(header.to), from = header_text(header.from);
    std::string head = "From " + mail_address(from) + " " + from_line_date(header) + "\n";
    head += "From: " + mailbox(from) + "\n";
    head += "To: " + mailbox(to) + "\n";
    head += "Subject: " + mail_header_text(header_text(header.re)) + "\n";
    const auto date = parse_header_date(header_text(header.date));
    if (date)
        head +=
            "Date: " + mail_date(*date, parse_header_time(header_text(header.time)).value_or(0)) +
            "\n";
    head += "Message-ID: <" + std::to_string(position) + "." + std::to_string(header.number) + "@" +
            mail_domain + ">\n";
    head += "X-Papyron-Number: " + std::to_string(header.number) + "\n";
    head += "X-Papyron-Flags: " + flags_text(header.flags) + "\n";
    head +=
        "MIME-Version: 1.0\nContent-Type: text/plain; charset=UTF-8\n"
        "Content-Transfer-Encoding: 8bit\n\n";
    out.write(head);
    const int count = shown_line_count(grid);
    for (int line = 0; line < count; ++line) {
        out.write(mboxrd_quoted(cp437_to_utf8(shown_line(grid, line))));
        out.write('\n');
    }
    out.write('\n');  // the empty line that ends an entry
}
