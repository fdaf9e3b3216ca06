#include "util/mbox_reader.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "util/exit_status.h"
#include "util/mail_decoding.h"
#include "util/mail_headers.h"

namespace {

constexpr std::size_t longest_line = std::size_t{1} << 20;
constexpr std::size_t longest_field = std::size_t{64} << 10;  // what a folded field keeps

/// The header fields read, of the message and of each part; every other field is skipped.
enum class Field { from, to, subject, date, x_status, papyron_flags, type, encoding, disposition };
constexpr std::array<std::pair<std::string_view, Field>, 9> wanted_fields = {{
    {"from", Field::from},
    {"to", Field::to},
    {"subject", Field::subject},
    {"date", Field::date},
    {"x-status", Field::x_status},
    {"x-papyron-flags", Field::papyron_flags},
    {"content-type", Field::type},
    {"content-transfer-encoding", Field::encoding},
    {"content-disposition", Field::disposition},
}};

bool starts_with(std::string_view text, std::string_view start) {
    return text.substr(0, start.size()) == start;
}

/// Whether a field's name is the lower-case one, in any case (every header line is asked).
bool named(std::string_view name, std::string_view lower) {
    return name.size() == lower.size() &&
           std::equal(name.begin(), name.end(), lower.begin(), [](char c, char wanted) {
               return (c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) == wanted;
           });
}

/// A multipart entity whose parts are being read.
struct Multipart {
    std::string boundary;
    bool alternative = false;  // its parts are forms of one text: one is taken
    bool text_taken = false;
    std::vector<std::string> names;  // of an alternative's parts, named if none is taken
};

/// The header fields of the entity (the message or a part) being read.
struct EntityFields {
    std::array<std::string, wanted_fields.size()> values;
    bool top = true;  // the message's own header, not a part's
    std::string& operator[](Field field) { return values[static_cast<std::size_t>(field)]; }
};

class MboxParser {
  public:
    MboxParser(InputStream& input, const MailHandler& on_message)
        : input_(input), on_message_(on_message) {}
    void run();

  private:
    void line(std::string_view text);
    void start_message(std::string_view from_line);
    void finish_message();
    void header_line(std::string_view text);
    void end_of_header();
    void body_line(std::string_view text);
    bool boundary_line(std::string_view text);
    void take_or_skip(const std::string& type, std::string_view disposition,
                      const std::string& name);
    void finish_part();
    void close_multiparts_from(std::size_t index);
    [[noreturn]] void refuse(const std::string& what) const {
        throw UtilError(exit_status::usage, input_.name() + " is not an mbox: " + what);
    }

    InputStream& input_;
    const MailHandler& on_message_;
    std::uint64_t line_number_ = 0;
    std::size_t count_ = 0;
    bool in_message_ = false, in_header_ = false, pending_blank_ = false;
    EntityFields fields_;
    std::string* folding_ = nullptr;  // the wanted field a folded line goes on with
    std::vector<Multipart> multiparts_;
    bool taking_ = false;  // the part's lines are text to take
    std::string charset_, encoding_, raw_;
    MailMessage message_;
};

void MboxParser::run() {
    std::string spill;
    std::string_view text;
    while (input_.next_line(text, spill, longest_line)) {
        ++line_number_;
        if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
        line(text);
    }
    if (in_message_) finish_message();
}

void MboxParser::line(std::string_view text) {
    if (starts_with(text, "From ")) {
        pending_blank_ = false;  // the empty line before a "From " line ends the message
        if (in_message_) finish_message();
        start_message(text);
        return;
    }
    if (!in_message_) {
        if (text.empty()) return;
        refuse("line " + std::to_string(line_number_) + " comes before any \"From \" line");
    }
    // An empty line is held back: the one before the next "From " line is no text.
    if (pending_blank_) {
        pending_blank_ = false;
        in_header_ ? header_line({}) : body_line({});
    }
    if (text.empty() && !in_header_) {
        pending_blank_ = true;
        return;
    }
    in_header_ ? header_line(text) : body_line(text);
}

void MboxParser::start_message(std::string_view from_line) {
    message_ = {};
    message_.number = ++count_;
    message_.line = line_number_;
    message_.from_line = from_line;
    in_message_ = in_header_ = true;
    fields_ = {};
    folding_ = nullptr;
    multiparts_.clear();
    taking_ = false;
}

void MboxParser::finish_message() {
    if (in_header_) end_of_header();
    finish_part();
    close_multiparts_from(0);
    in_message_ = false;
    on_message_(message_);
}

void MboxParser::header_line(std::string_view text) {
    if (text.empty()) {
        end_of_header();
        return;
    }
    if (text.front() == ' ' || text.front() == '\t') {
        if (folding_ && folding_->size() < longest_field) folding_->append(text);
        return;
    }
    folding_ = nullptr;
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) return;  // no field: skipped as mail programs do
    std::string_view name = text.substr(0, colon);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
    for (const auto& [wanted, field] : wanted_fields) {
        if (!named(name, wanted)) continue;
        folding_ = &fields_[field];
        folding_->assign(text.substr(colon + 1, longest_field));
        return;
    }
}

void MboxParser::end_of_header() {
    in_header_ = false;
    folding_ = nullptr;
    if (fields_.top) {
        message_.from = fields_[Field::from];
        message_.to = fields_[Field::to];
        message_.subject = fields_[Field::subject];
        message_.date = fields_[Field::date];
        message_.x_status = fields_[Field::x_status];
        message_.papyron_flags = fields_[Field::papyron_flags];
    }
    const std::string& content_type = fields_[Field::type];
    std::string type = header_main_value(content_type);
    if (type.empty()) type = "text/plain";
    const std::string boundary = header_parameter(content_type, "boundary");
    if (starts_with(type, "multipart/") && !boundary.empty()) {
        multiparts_.push_back({boundary, type == "multipart/alternative", false, {}});
        taking_ = false;  // the preamble
        return;
    }
    charset_ = header_parameter(content_type, "charset");
    encoding_ = header_main_value(fields_[Field::encoding]);
    const std::string& disposition = fields_[Field::disposition];
    std::string name = header_parameter(disposition, "filename");
    if (name.empty()) name = header_parameter(content_type, "name");
    take_or_skip(type, header_main_value(disposition), decoded_header_text(name));
}

/// A text/plain part that is no attachment is taken (of an alternative, the first); any
/// other part is named, an alternative's only when none of its parts is taken.
void MboxParser::take_or_skip(const std::string& type, std::string_view disposition,
                              const std::string& name) {
    Multipart* parent = multiparts_.empty() ? nullptr : &multiparts_.back();
    const bool text = type == "text/plain" && disposition != "attachment";
    taking_ = text && !(parent && parent->alternative && parent->text_taken);
    raw_.clear();
    if (taking_) {
        if (parent) parent->text_taken = true;
        return;
    }
    const std::string named = name.empty() ? type : name + " (" + type + ")";
    if (parent && parent->alternative)
        parent->names.push_back(named);
    else
        message_.skipped.push_back(named);
}

void MboxParser::body_line(std::string_view text) {
    if (!multiparts_.empty() && starts_with(text, "--") && boundary_line(text)) return;
    if (!taking_) return;
    // mboxrd: ">From ", ">>From " ... lose one '>'; mboxo's ">From " is the same.
    const std::size_t quotes = text.find_first_not_of('>');
    if (quotes != 0 && quotes != std::string_view::npos &&
        starts_with(text.substr(quotes), "From "))
        text.remove_prefix(1);
    if (raw_.size() + text.size() >= longest_mail_text) {
        message_.text_too_long = true;
        return;
    }
    raw_.append(text);
    raw_ += '\n';
}

bool MboxParser::boundary_line(std::string_view text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    const std::string_view rest = text.substr(2);
    for (std::size_t i = multiparts_.size(); i-- > 0;) {
        const std::string& boundary = multiparts_[i].boundary;
        if (!starts_with(rest, boundary)) continue;
        const std::string_view after = rest.substr(boundary.size());
        if (!after.empty() && after != "--") continue;
        finish_part();
        close_multiparts_from(after.empty() ? i + 1 : i);
        if (after.empty()) {  // a new part of multiparts_[i]: its header follows
            in_header_ = true;
            fields_ = {};
            fields_.top = false;
        }
        return true;
    }
    return false;
}

void MboxParser::finish_part() {
    if (!taking_) return;
    taking_ = false;
    if (!raw_.empty()) raw_.pop_back();  // the line end before a boundary belongs to it
    std::string bytes = encoding_ == "quoted-printable" ? from_quoted_printable(raw_)
                        : encoding_ == "base64"         ? from_mail_base64(raw_)
                                                        : std::move(raw_);
    raw_.clear();
    auto utf8 = charset_to_utf8(std::move(bytes), charset_);
    if (!utf8) {
        message_.unknown_charset = charset_;
        return;
    }
    if (message_.text.empty()) {
        message_.text = std::move(*utf8);
        return;
    }
    message_.text += "\n\n";
    message_.text += *utf8;
}

void MboxParser::close_multiparts_from(std::size_t index) {
    for (std::size_t i = multiparts_.size(); i-- > index;) {
        Multipart& closed = multiparts_[i];
        if (closed.alternative && !closed.text_taken)
            message_.skipped.insert(message_.skipped.end(), closed.names.begin(),
                                    closed.names.end());
        if (closed.text_taken && i > 0) multiparts_[i - 1].text_taken = true;
    }
    multiparts_.resize(std::min(index, multiparts_.size()));
    taking_ = false;
}

}  // namespace

void read_mbox(InputStream& input, const MailHandler& on_message) {
    MboxParser parser(input, on_message);
    parser.run();
}
