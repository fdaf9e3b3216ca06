#include "util/mail_format.h"

#include "util/base64.h"
#include "util/content_hash.h"
#include "util/dates.h"
#include "util/encoding.h"
#include "util/local_clock.h"
#include "util/message_fields.h"
#include "util/message_text.h"
#include "util/raw_text.h"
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
void put_flags_text(RawText& text, std::uint8_t flags) {
    static constexpr char hex[] = "0123456789ABCDEF";
    text.put("0x");
    text.put(hex[flags >> 4]);
    text.put(hex[flags & 0xF]);
    if (flags & MSG_PRIVATE) text.put(" private");
    if (flags & MSG_DELETED) text.put(" deleted");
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

void MboxEntries::write_head(std::string& out, const MessageHeader& header) {
    // The From_ line to From: first: the To: name may take the same slot as the sender's.
    const auto date = parse_header_date(header_text(header.date));
    const int seconds = date ? parse_header_time(header_text(header.time)).value_or(0) : 0;
    {
        const Name& from = name(header_text(header.from));
        RawText text(out, from.address.size() + from.mailbox.size() + date_text_most + 32);
        text.put("From ");
        text.put(from.address);
        text.put(' ');
        // The Date: line in the local zone's offset for that moment; none when the date does
        // not parse (a time that does not parse counts as midnight), and then the From_ line
        // has the first second of the epoch.
        text.end_at(put_asctime_date(text.at(), date.value_or(CalendarDate{1970, 1, 1}), seconds));
        text.put("\nFrom: ");
        text.put(from.mailbox);
    }
    const Name& to = name(header_text(header.to));
    const std::string_view re = header_text(header.re);
    const bool plain_re = is_printable_ascii(re);
    if (!plain_re) encoded_ = mail_header_text(re);
    const std::string_view subject = plain_re ? re : std::string_view(encoded_);
    RawText text(out, to.mailbox.size() + subject.size() + date_text_most + 32);
    text.put("\nTo: ");
    text.put(to.mailbox);
    text.put("\nSubject: ");
    text.put(subject);
    text.put('\n');
    if (date) {
        text.put("Date: ");
        text.end_at(put_mail_date(text.at(), *date, seconds, offsets_.at(*date, seconds)));
        text.put('\n');
    }
}

void write_mbox_thread(std::string& out, const ThreadHeaders& thread) {
    out += "Message-ID: ";
    out += thread.message_id;
    out += '\n';
    if (thread.in_reply_to.empty()) return;
    out += "In-Reply-To: ";
    out += thread.in_reply_to;
    out += "\nReferences: ";
    out += thread.references;
    out += '\n';
}

void MboxEntries::write_rest(std::string& out, const MessageHeader& header,
                             const BodyLines& lines) {
    RawText text(out, 256 + text_lines_most(lines));
    text.put("Status: O\n");
    if (header.flags & MSG_DELETED) text.put("X-Status: D\n");
    text.put("X-Papyron-Number: ");
    text.decimal(header.number);
    text.put("\nX-Papyron-Flags: ");
    put_flags_text(text, header.flags);
    text.put(
        "\nMIME-Version: 1.0\nContent-Type: text/plain; charset=UTF-8\n"
        "Content-Transfer-Encoding: 8bit\n\n");
    // ">" and "From " are the same bytes in code page 437 and in UTF-8.
    put_text_lines(text, lines, false, mboxrd_needs_quote);
    text.put('\n');  // the empty line that ends an entry
}
