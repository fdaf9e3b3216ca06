// check: a read-only look for damage, every finding on one line, marked error or note.
#include <unistd.h>

#include <memory>

#include "msgbase/compress_files.h"
#include "msgbase/damage_scan.h"
#include "util/dates.h"
#include "util/encoding.h"
#include "util/opened_base.h"
#include "util/read_commands.h"

namespace {

struct CheckOptions {
    bool errors_only = false;
};

// The two marks check prints. add_findings maps the scan's own severities onto them, while
// check_record and check_writable raise notes only.
enum class Severity { error, note };

/// Where the findings go: a line each (or a JSON element), counted for the summary.
class Findings {
  public:
    // With --json the document is opened here, before the first finding, and its presence is what
    // later sends add and finish down the JSON branch. Without it document_ stays null and the
    // findings go out as text.
    Findings(UtilContext& ctx, const OpenedBase& opened, bool errors_only)
        : out_(ctx.out), errors_only_(errors_only), details_(ctx.details()) {
        if (ctx.json)
            document_ =
                std::make_unique<JsonArrayDocument>(ctx.out, base_json(opened.base), "findings");
    }
    // Record 0 stands for a finding about the base as a whole: it becomes null in JSON and drops
    // the "record N: " prefix in text. Real records are numbered from 1, so 0 is free for this.
    void add(Severity severity, unsigned record, const char* kind, const std::string& text) {
        // Notes are dropped before they are counted, which is what keeps them out of the summary
        // and the exit status under --errors-only.
        if (severity == Severity::note && errors_only_) return;
        ++(severity == Severity::error ? errors_ : notes_);
        const char* word = severity == Severity::error ? "error" : "note";
        if (document_) {
            Json item = {{"severity", word},
                         {"record", record ? Json(record) : Json(nullptr)},
                         {"kind", kind},
                         {"message", text}};
            document_->add(item);
            return;
        }
        // This comes after the counting, so -q silences the lines while the summary and the exit
        // status still reflect each finding.
        if (!details_) return;
        out_.write(std::string(word) + ": " +
                   (record ? "record " + std::to_string(record) + ": " : "") + text + "\n");
    }
    void error(unsigned record, const char* kind, const std::string& text) {
        add(Severity::error, record, kind, text);
    }
    void note(unsigned record, const char* kind, const std::string& text) {
        add(Severity::note, record, kind, text);
    }
    // Call once, after the last add, since it closes the JSON document or writes the summary line.
    // The status rests on both counters: 0 errors and 2 notes give exit_status::nothing, but with
    // --errors-only the same base has counted nothing and gives done.
    int finish(unsigned messages) {
        if (document_) {
            document_->finish({{"errors", errors_}, {"notes", notes_}, {"checked", messages}});
        } else {
            std::string summary = "check: " + counted(messages, "message") + ", ";
            if (errors_ + notes_ == 0)
                summary += "no findings: the base is clean";
            else
                summary += counted(errors_, "error") +
                           (errors_only_ ? "" : ", " + counted(notes_, "note"));
            out_.write(summary + "\n");
        }
        return errors_ + notes_ == 0 ? exit_status::done : exit_status::nothing;
    }

  private:
    Output& out_;
    bool errors_only_;
    bool details_;
    std::unique_ptr<JsonArrayDocument> document_;
    unsigned errors_ = 0, notes_ = 0;
};

std::string bytes_range(std::uint64_t from, std::uint64_t to) {
    return "bytes " + with_commas(from) + " to " + with_commas(to);
}

/// The copies a Compress leaves when it is cut off, and what the next start does with them.
std::string compress_copies_words(const OpenedBase& opened, CompressLeftovers leftovers) {
    // The prefix is joined to the file names without a separator, so it has to bring its own; an
    // empty prefix gives bare names in the current directory.
    const std::string header_copy = opened.base.directory_prefix + header_copy_file_name;
    const std::string text_copy = opened.base.directory_prefix + text_copy_file_name;
    // The state none breaks out to the empty string at the end; the other states each return a
    // sentence that tells the user which pair of files is in force and what the next start will
    // do.
    switch (leftovers) {
        case CompressLeftovers::none:
            break;
        case CompressLeftovers::both_copies:
            return header_copy + " and " + text_copy +
                   " are left by a Compress cut off before it replaced a file: the base is "
                   "the old one, whole, and the next start of papyron removes both copies";
        case CompressLeftovers::header_copy_fitting:
            return header_copy +
                   " is left by a Compress, restore or repair cut off between its two renames: "
                   "the text file is already the new one and the header file the old one, so "
                   "the findings below may be wrong; the next start of papyron finishes the "
                   "job by renaming " +
                   header_copy + " to " + opened.base.header_path +
                   " (with the records a board appended since)";
        case CompressLeftovers::header_copy_not_fitting:
            return header_copy + " is left without " + text_copy +
                   " and does not fit the text file: the next start of papyron leaves it "
                   "alone and names it, and Compress is refused while it is there; move it "
                   "aside by hand once the base is checked";
        case CompressLeftovers::text_copy_only:
            return text_copy +
                   " is left by a Compress cut off before it wrote its header copy: the "
                   "base is the old one, whole, and the next start of papyron removes "
                   "the copy";
    }
    return {};
}

/// What the scan found, in check's words.
std::string finding_words(const OpenedBase& opened, const Finding& finding) {
    // The slots of numbers have a meaning per kind, and this switch must agree with the scan that
    // fills them. For partial_record, n[0] is the count of leftover bytes and n[1] the last whole
    // record: a 300-byte file is 2 records of 128 and 44 bytes more. For body_past_end they are
    // the two ends of the range and the size of the text file.
    const auto& n = finding.numbers;
    switch (finding.kind) {
        case FindingKind::compress_unfinished:
            // The leftover state travels as a plain number in n[0] and is cast back to its enum
            // here.
            return compress_copies_words(opened, static_cast<CompressLeftovers>(n[0]));
        case FindingKind::partial_record:
            return "the header file is not a whole number of 128-byte records: " +
                   counted(n[0], "byte", "follows", "follow") + " record " + with_commas(n[1]);
        case FindingKind::too_many_records:
            return "the header file holds " + with_commas(n[0]) +
                   " records; only the first 65,535 can be addressed, the rest are not checked";
        case FindingKind::header_unreadable:
            return "the header file cannot be read: " + plain_reason(static_cast<int>(n[0]));
        case FindingKind::text_unreadable:
            return "the text file cannot be read: " + plain_reason(static_cast<int>(n[0])) +
                   "; no body is checked";
        case FindingKind::body_past_end:
            return "its body (" + bytes_range(n[0], n[1]) +
                   ") runs past the end of the text file (" + with_commas(n[2]) + " bytes)";
        case FindingKind::bodies_overlap:
            return "its body overlaps the body of record " + std::to_string(n[0]) + " (" +
                   bytes_range(n[1], n[2]) + ")";
        case FindingKind::unreferenced_bytes:
            return counted(n[0], "byte") + " of the text file belong to no message, in " +
                   counted(n[1], "run") + " from byte " + with_commas(n[2]) +
                   "; a Compress drops them";
    }
    return {};
}

// Any severity other than error is reported as a note. A finding's record number is passed on
// unchanged, so 0 keeps its meaning of no single record.
void add_findings(Findings& findings, const OpenedBase& opened, const std::vector<Finding>& found) {
    for (const Finding& finding : found)
        findings.add(finding.severity == FindingSeverity::error ? Severity::error : Severity::note,
                     finding.record, finding_kind_name(finding.kind),
                     finding_words(opened, finding));
}

// N is deduced from the field's own array, so the search and the message use the real width and a
// field can't be checked with another's length.
template <std::size_t N>
void check_text_field(Findings& findings, unsigned record, const char* name,
                      const std::array<char, N>& field) {
    // One NUL anywhere in the field is enough, even in the first byte, so an empty text passes.
    // The search is bounded by N and does not run on into the next field.
    if (std::memchr(field.data(), 0, N)) return;
    findings.note(record, "text_without_nul",
                  std::string(name) + " has no NUL: all " + std::to_string(N) +
                      " bytes are read as its text");
}

/// The findings that one record shows by itself.
void check_record(Findings& findings, const ScannedMessage& message) {
    // Everything found here is a note: odd fields in a record do not make it an error, and
    // --errors-only therefore hides all of them.
    const MessageHeader& h = message.header;
    const unsigned n = message.position;
    // A record is expected to carry its own position as its number, so the third record should say
    // 3.
    if (h.number != n)
        findings.note(n, "number_out_of_order",
                      "numbered " + std::to_string(h.number) + ", not " + std::to_string(n));
    if (h.flags & ~(MSG_PRIVATE | MSG_DELETED)) {
        // Eight bytes hold "0x", up to five hex digits and the NUL; snprintf gets the size and
        // cuts off anything longer.
        char bits[8];
        std::snprintf(bits, sizeof bits, "0x%02X", h.flags & ~(MSG_PRIVATE | MSG_DELETED));
        findings.note(n, "unknown_flags",
                      std::string("flag bits ") + bits + " are set besides private and deleted");
    }
    check_text_field(findings, n, "To", h.to);
    check_text_field(findings, n, "From", h.from);
    check_text_field(findings, n, "Re", h.re);
    check_text_field(findings, n, "the date", h.date);
    check_text_field(findings, n, "the time", h.time);
    // The stored text is CP437 and is converted to UTF-8 before it is quoted, because the message
    // goes to a terminal or into JSON. A date that does not parse is quoted as it stands.
    if (!parse_header_date(header_text(h.date)))
        findings.note(n, "bad_date",
                      "the date \"" + cp437_to_utf8(header_text(h.date)) +
                          "\" is not MM/DD/YY; filters on dates skip this message");
    if (!parse_header_time(header_text(h.time)))
        findings.note(n, "bad_time",
                      "the time \"" + cp437_to_utf8(header_text(h.time)) + "\" is not HH:MM:SS");
}

// Tests whether this user could write the files, without opening or changing them. The results are
// notes on record 0, so a base that is otherwise in order still gives a finding when read by a
// user who may not write it, unless --errors-only is set.
void check_writable(Findings& findings, const OpenedBase& opened) {
    // An empty prefix means the base lies in the current directory, and access needs a name for
    // it, hence the dot.
    const std::string directory =
        opened.base.directory_prefix.empty() ? "." : opened.base.directory_prefix;
    const struct {
        // A reference, not a copy: the table points at the paths in opened and at the local
        // directory string, which both outlive the loop.
        const std::string& path;
        const char* what;
        const char* consequence;
    } files[] = {
        {opened.base.header_path, "the header file", "papyron cannot save, mark or compress"},
        {opened.base.text_path, "the text file", "papyron cannot save or compress"},
        {directory, "the directory", "papyron cannot compress"}};
    for (const auto& file : files)
        if (access(file.path.c_str(), W_OK) != 0)
            findings.note(0, "not_writable",
                          std::string(file.what) + " " + file.path +
                              " cannot be written by this user: " + file.consequence);
}

// The order of calls sets the order of the report. What the scan knows from the start is taken
// first, then each record's own notes followed by what the scan makes of that record, then what
// finish can tell only after the last record, and at the end the write permissions. finish of
// Findings must come last, because it totals all that was added before.
int run_check(UtilContext& ctx, const CheckOptions& options) {
    OpenedBase opened(ctx);
    Findings findings(ctx, opened, options.errors_only);
    DamageScan scan(opened.base);
    add_findings(findings, opened, scan.take());
    scan_messages(opened, 1, opened.base.message_count, [&](const ScannedMessage& message) {
        check_record(findings, message);
        // take is called after each add so that a finding is printed near the record that brought
        // it out, instead of being held until the end.
        scan.add(message.position, message.header);
        add_findings(findings, opened, scan.take());
    });
    add_findings(findings, opened, scan.finish());
    check_writable(findings, opened);
    return findings.finish(opened.base.message_count);
}

}  // namespace

void add_check_command(CLI::App& app, UtilContext& ctx) {
    // The parser writes into this struct and the callback reads it after this function has
    // returned, so the callback's copy of the shared pointer keeps it alive.
    auto options = std::make_shared<CheckOptions>();
    CLI::App& command = add_command(app, ctx, "check",
                                    "A read-only look for damage: each finding on a line, error or "
                                    "note; exit 0 when clean, 1 with findings");
    command.add_flag("--errors-only", options->errors_only,
                     "Leave the notes out (and out of the exit status)");
    command.callback([&ctx, options] { ctx.status = run_check(ctx, *options); });
}
