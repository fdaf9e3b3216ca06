#include "util/mail_format.h"

#include "util/base64.h"
#include "util/content_hash.h"
#include "util/dates.h"
#include "util/encoding.h"
#include "util/local_clock.h"
#include "util/message_fields.h"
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

/// The ASCII letters of a code page 437 byte in an address: the letter itself in lower case,
/// a Latin letter without its accent; empty for anything else.
std::string_view ascii_letters(unsigned char c) {
    static constexpr std::string_view upper_half[128] = {
        "c", "u",  "e",  "a", "a", "a", "a", "c", "e", "e", "e", "i", "i", "i", "a", "a",  // 80
        "e", "ae", "ae", "o", "o", "o", "u", "u", "y", "o", "u", "",  "",  "",  "",  "f",  // 90
        "a", "i",  "o",  "u", "n", "n", "a", "o", "",  "",  "",  "",  "",  "",  "",  "",   // A0
        "",  "",   "",   "",  "",  "",  "",  "",  "",  "",  "",  "",  "",  "",  "",  "",   // B0
        "",  "",   "",   "",  "",  "",  "",  "",  "",  "",  "",  "",  "",  "",  "",  "",   // C0
        "",  "",   "",   "",  "",  "",  "",  "",  "",  "",  "",  "",  "",  "",  "",  "",   // D0
        "",  "ss", "",   "",  "",  "",  "",  "",  "",  "",  "",  "",  "",  "",  "",  "",   // E0
        "",  "",   "",   "",  "",  "",  "",  "",  "",  "",  "",  "",  "",  "",  "",  "",   // F0
    };
    static constexpr std::string_view lower = "abcdefghijklmnopqrstuvwxyz";
    static constexpr std::string_view digits = "0123456789";
    if (c >= 0x80) return upper_half[c - 0x80];
    if (c >= 'A' && c <= 'Z') return lower.substr(c - 'A', 1);
    if (c >= 'a' && c <= 'z') return lower.substr(c - 'a', 1);
    if (c >= '0' && c <= '9') return digits.substr(c - '0', 1);
    return {};
}

/// Whether the name is what its address gives back upper-cased, dots as spaces: capitals
/// and digits in words one space apart.
bool comes_back_from_address(std::string_view name) {
    if (name.empty() || name.front() == ' ' || name.back() == ' ') return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        const bool kept = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!kept && !(c == ' ' && name[i - 1] != ' ')) return false;
    }
    return true;
}

/// The text of the X-Papyron-Flags: line, "0x03 private deleted", by the flags byte.
void append_flags_text(std::string& out, std::uint8_t flags) {
    static constexpr char hex[] = "0123456789ABCDEF";
    out += "0x";
    out += hex[flags >> 4];
    out += hex[flags & 0xF];
    if (flags & MSG_PRIVATE) out += " private";
    if (flags & MSG_DELETED) out += " deleted";
}

/// The hash slot of a name's bytes.
std::size_t slot_of(std::string_view name, std::size_t slots) {
    std::uint32_t hash = 2166136261U;
    for (const char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619U;
    return hash % slots;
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
        const std::string_view ascii = ascii_letters(static_cast<unsigned char>(c));
        if (!ascii.empty())
            local += ascii;
        else if (!local.empty() && local.back() != '.')
            local += '.';
    }
    while (!local.empty() && local.back() == '.') local.pop_back();
    if (local.empty()) local = "unknown";
    if (!comes_back_from_address(cp437_name)) {
        ContentHash hash;
        hash.add(cp437_name);
        local += '.';
        local += hex_digits(hash.value(), 8);
    }
    return local + "@" + mail_domain;
}

bool mboxrd_needs_quote(std::string_view line) {
    const std::size_t quotes = line.find_first_not_of('>');
    return quotes != std::string_view::npos && line.substr(quotes, 5) == "From ";
}

std::string mboxrd_quoted(std::string_view line) {
    std::string quoted;
    if (mboxrd_needs_quote(line)) quoted += '>';
    return quoted.append(line);
}

const MboxEntries::Name& MboxEntries::name(std::string_view cp437) {
    Name& slot = names_[slot_of(cp437, name_slots)];
    if (!slot.made || slot.field != cp437) {
        slot.field.assign(cp437);
        slot.address = mail_address(cp437);
        slot.mailbox = display_name(cp437) + " <" + slot.address + ">";
        slot.made = true;
    }
    return slot;
}

void MboxEntries::write_message(Output& out, const MessageHeader& header, const BodyLines& lines,
                                const ThreadHeaders& thread) {
    write_head(out, header);
    write_mbox_thread(out, thread);
    write_rest(out, header, lines);
}

void MboxEntries::write_head(Output& out, const MessageHeader& header) {
    const Name& from = name(header_text(header.from));
    std::string& text = text_;
    text = "From ";
    text += from.address;
    text += ' ';
    // The Date: line in the local zone's offset for that moment; none when the date does not
    // parse (a time that does not parse counts as midnight), and then the From_ line has the
    // first second of the epoch.
    const auto date = parse_header_date(header_text(header.date));
    const int seconds = date ? parse_header_time(header_text(header.time)).value_or(0) : 0;
    append_asctime_date(text, date.value_or(CalendarDate{1970, 1, 1}), seconds);
    text += "\nFrom: ";
    text += from.mailbox;
    text += "\nTo: ";
    text += name(header_text(header.to)).mailbox;
    text += "\nSubject: ";
    const std::string_view re = header_text(header.re);
    if (is_printable_ascii(re))
        text += re;
    else
        text += mail_header_text(re);
    text += '\n';
    if (date) {
        text += "Date: ";
        append_mail_date(text, *date, seconds, offsets_.at(*date, seconds));
        text += '\n';
    }
    out.write(text);
}

void write_mbox_thread(Output& out, const ThreadHeaders& thread) {
    std::string head = "Message-ID: " + thread.message_id + "\n";
    if (!thread.in_reply_to.empty()) {
        head += "In-Reply-To: " + thread.in_reply_to + "\n";
        head += "References: " + thread.references + "\n";
    }
    out.write(head);
}

void MboxEntries::write_rest(Output& out, const MessageHeader& header, const BodyLines& lines) {
    std::string& text = text_;
    text = "Status: O\n";
    if (header.flags & MSG_DELETED) text += "X-Status: D\n";
    text += "X-Papyron-Number: ";
    append_decimal(text, header.number);
    text += "\nX-Papyron-Flags: ";
    append_flags_text(text, header.flags);
    text +=
        "\nMIME-Version: 1.0\nContent-Type: text/plain; charset=UTF-8\n"
        "Content-Transfer-Encoding: 8bit\n\n";
    out.write(text);
    // ">" and "From " are the same bytes in code page 437 and in UTF-8.
    for (const std::string_view line : lines) {
        if (mboxrd_needs_quote(line)) out.write('>');
        out.cp437(line);
        out.write('\n');
    }
    out.write('\n');  // the empty line that ends an entry
}
