/*
 * Turns the mails of an mbox into stored messages and passes them on in runs. read_mbox_messages
 * receives each mail from read_mbox and has stored_mail convert it before it joins the current
 * run. The conversion helpers throw a Refusal with the bare reason; stored_mail adds the message's
 * place and throws a UtilError, which ends the reading. The helpers only ever set the cut flag, so
 * one flag gathers the cuts of the fields and the text.
 */
#include "util/mbox_import.h"

#include "msgbase/message_base.h"
#include "screen/cp437.h"
#include "util/exit_status.h"
#include "util/local_clock.h"
#include "util/mail_dates.h"
#include "util/mail_headers.h"
#include "util/post_text.h"
#include "util/text_layout.h"

namespace {

/// The To of a mail that names no one: the board's name for everyone.
constexpr std::string_view everyone = "ALL";

/// The years the board's two-digit dates hold (see dates.h).
constexpr int first_year = 1900 + year_pivot, last_year = 2000 + year_pivot - 1;

// Why a mail cannot be converted, worded to read on after "cannot be imported: ", hence the
// reasons that begin with "it" or "its".
struct Refusal {
    std::string reason;
};

std::string upper_cased(std::string text) {
    for (char& c : text) c = static_cast<char>(cp437_upper(static_cast<std::uint8_t>(c)));
    return text;
}

/// A field's text in code page 437, cut to the field or refused when it is longer.
template <std::size_t N>
void set_mail_field(std::array<char, N>& field, const std::string& utf8, const char* mail_name,
                    const char* board_name, const MailConversion& conversion, bool& cut) {
    // Converted before it is measured: the limit counts code page 437 bytes, and a character may
    // take several bytes in UTF-8.
    std::string bytes =
        post_field_to_cp437(utf8, std::string("its ") + mail_name, conversion.lossy);
    // Only the subject keeps its case; From and To are stored in capitals.
    if (std::string_view(board_name) != "Re") bytes = upper_cased(std::move(bytes));
    if (bytes.size() > N - 1) {
        if (!conversion.truncate)
            throw Refusal{std::string("its ") + mail_name + " has " + std::to_string(bytes.size()) +
                          " characters, more than the " + std::to_string(N - 1) + " " + board_name +
                          " holds (--truncate cuts it)"};
        // Only noted here: the whole text still goes to set_header_text.
        cut = true;
    }
    set_header_text(field, bytes);
}

/// The local date and time of the mail: its Date, else the date of its "From " line.
DateTime mail_local_time(const MailMessage& mail) {
    DateTime when;
    if (const auto moment = mail_date_moment(mail.date))
        when = local_time_of(*moment);
    else if (const auto from_line = from_line_date_time(mail.from_line))
        when = *from_line;
    else
        throw Refusal{
            "it has no date that can be read, neither a Date field nor one on its "
            "\"From \" line"};
    // The range spans exactly a hundred years, so a two-digit year means one year only. A Date
    // that can be read but lies outside it is refused, without trying the "From " line.
    if (when.year < first_year || when.year > last_year)
        throw Refusal{"its date is in " + std::to_string(when.year) + ": the board's dates hold " +
                      std::to_string(first_year) + " to " + std::to_string(last_year) + " only"};
    return when;
}

// Both marks are looked for anywhere in their field and in this exact case; an absent field is
// empty and sets nothing.
std::uint8_t mail_flags(const MailMessage& mail) {
    std::uint8_t flags = 0;
    if (mail.x_status.find('D') != std::string::npos) flags |= MSG_DELETED;
    if (mail.papyron_flags.find("private") != std::string::npos) flags |= MSG_PRIVATE;
    return flags;
}

/// The text as the editor would hold it: the taken parts, then a line naming each part
/// that was not taken.
std::string mail_text(const MailMessage& mail) {
    // One part in an unreadable charset refuses the whole mail, even when other parts gave text.
    if (!mail.unknown_charset.empty())
        throw Refusal{"its text is in the charset \"" + mail.unknown_charset +
                      "\", which this system cannot read"};
    std::string text = mail.text;
    for (const std::string& part : mail.skipped) {
        // The note starts on its own line without adding an empty one: "Hi" and a skipped "a.gif
        // (image/gif)" give "Hi", then "[not imported: a.gif (image/gif)]".
        if (!text.empty() && text.back() != '\n') text += '\n';
        text += "[not imported: " + part + "]";
    }
    return text;
}

/// The body in stored form, the text laid out by the editor's rules.
std::string mail_body(const MailMessage& mail, const MailConversion& conversion, bool& cut) {
    const std::string text = post_text_to_cp437(mail_text(mail), conversion.lossy);
    TextGrid grid;
    LayoutFailure layout;
    // The layout comes first in the condition because the grid must be filled even when the reader
    // already dropped text.
    const bool fits = lay_out_text(text, grid, layout) && !mail.text_too_long;
    if (!fits) {
        if (!conversion.truncate)
            throw Refusal{"its text does not fit the editor's 30 lines" +
                          (mail.text_too_long ? std::string()
                                              : ": it overflows at line " +
                                                    std::to_string(layout.line) + " of the text") +
                          " (--truncate cuts it)"};
        cut = true;
    }
    const std::size_t length = pack_body(grid);
    // The stored body is the first length bytes of the grid, so it is read only after pack_body.
    return {reinterpret_cast<const char*>(grid.data()), length};
}

// The steps run in the order From, To, Subject, date, text, and the first that fails gives the
// reason reported. A mail without a sender is refused, while one without a recipient goes to
// everyone.
ImportedMessage convert_mail(const MailMessage& mail, const MailConversion& conversion, bool& cut) {
    MessageHeader header;
    const std::string from = address_name(mail.from);
    if (from.empty()) throw Refusal{"it has no From with a name or an address"};
    std::string to = address_name(mail.to);
    if (to.empty()) to = everyone;
    set_mail_field(header.from, from, "From", "From", conversion, cut);
    set_mail_field(header.to, to, "To", "To", conversion, cut);
    // Blanks are tidied after decoding, since an encoded word can itself hold tabs or line ends.
    set_mail_field(header.re, single_blanks(decoded_header_text(mail.subject)), "Subject", "Re",
                   conversion, cut);
    stamp_date_and_time(header, mail_local_time(mail));
    header.flags = mail_flags(mail);
    ImportedMessage stored;
    stored.body = mail_body(mail, conversion, cut);
    stored.record = encode_header(header);
    return stored;
}

}  // namespace

ImportedMessage stored_mail(const MailMessage& mail, const std::string& file,
                            const MailConversion& conversion, bool& cut) {
    cut = false;
    const std::string place = "Message " + std::to_string(mail.number) + " of " + file + " (line " +
                              std::to_string(mail.line) + ")";
    try {
        return convert_mail(mail, conversion, cut);
    } catch (const Refusal& refusal) {
        throw UtilError(exit_status::usage, place + " cannot be imported: " + refusal.reason);
    } catch (const UsageError& error) {  // a character of a field or of the text
        throw UtilError(exit_status::usage,
                        place + " cannot be imported: " + std::string(error.what()));
    }
}

void read_mbox_messages(InputStream& input, const MailConversion& conversion,
                        const RunHandler& on_run, std::size_t& cut, const ExportRuns& runs) {
    ImportedRun run = runs.fresh(true);
    bool first = true;
    // Passes on the current run unless it is empty and starts another; first stays true until
    // then, so runs.full can tell the first run from later ones.
    const auto hand_over = [&] {
        if (!run.empty()) on_run(run);
        run = runs.fresh(false);
        first = false;
    };
    read_mbox(input, [&](MailMessage& mail) {
        bool this_cut = false;
        run.add(stored_mail(mail, input.name(), conversion, this_cut));
        // Adds to the caller's count, which is not reset here.
        cut += this_cut ? 1 : 0;
        if (runs.full(run, first)) hand_over();
    });
    // The last run is seldom full, so it is handed over here; an mbox without messages never calls
    // on_run.
    hand_over();
}
