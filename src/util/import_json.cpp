/*
 * Turns the JSON events of an export into runs of messages, without holding the whole document.
 * read_export feeds the input to ExportHandler, whose stack of open containers and last seen key
 * decide what a value means. Records and bodies are decoded as they arrive, and the end of a
 * message object adds it to the current run. A full run goes to on_run at once and the rest from
 * finish, so a fault late in the input is refused after earlier messages were handed over.
 * exported_count_at_end works apart from this, on the input's tail alone.
 */
#include "util/import_json.h"

#include <cstring>

#include "util/base64.h"
#include "util/exit_status.h"
#include "util/json_stream.h"

namespace {

/// The longest token an export holds is a body of 65,535 bytes in base64 (87,380 bytes);
/// a longer one is refused before it is held in memory.
constexpr std::uint64_t longest_token = std::uint64_t{1} << 20;

// The kind of each open container. A container inside a skipped one is skipped too, so a "record"
// nested in an unknown member is never taken for a message's.
enum class Place { document, messages, message, skipped };

/// The events of the export. Each value lands in the innermost open container, at the
/// member key last seen when that is an object.
class ExportHandler : public JsonEvents {
  public:
    ExportHandler(InputStream& input, const RunHandler& on_run, const ExportRuns& runs)
        : input_(input), on_run_(on_run), runs_(runs), run_(runs.fresh(true)) {}

    void null() override { scalar("null"); }
    void boolean(bool) override { scalar("a boolean"); }
    void number_integer(std::int64_t) override { scalar("a number"); }
    void number_unsigned(std::uint64_t value) override {
        // Only this event can set version_; a version that arrives as a signed integer or a float
        // ends in scalar and is refused.
        if (in(Place::document) && key_ == "version") {
            if (value != 1) refuse("its \"version\" is not 1");
            version_ = true;
            return;
        }
        scalar("a number");
    }
    void number_float(double) override { scalar("a number"); }
    void string(std::string& text) override;
    void start_object() override { open(true); }
    void start_array() override { open(false); }
    void key(std::string& name) override {
        key_ = name;
        // Refused at the key, before the value arrives: a second body would otherwise be decoded
        // into the run for the same message.
        if (in(Place::message) &&
            ((name == "record" && has_record_) || (name == "body" && has_body_)))
            refuse("message " + std::to_string(count_ + 1) + " has two \"" + name + "\"");
    }
    void end_object() override;
    void end_array() override { places_.pop_back(); }
    [[noreturn]] void refuse(const JsonStreamError& error) const {
        const std::string at = std::to_string(error.at);
        // Compared by content, so these two texts must stay the same as those the JSON reader
        // throws; another text is passed on with its byte position.
        if (std::string_view(error.what) == "not JSON")
            refuse("it is not JSON (at byte " + at + ")");
        if (std::string_view(error.what) == "a value longer than")
            refuse("a value longer than any export holds at byte " + at);
        refuse(std::string(error.what) + " at byte " + at);
    }

    /// After the document: what must have been in it, and the last run handed over.
    void finish() {
        // Set when the array opens, so an export with an empty "messages" passes and on_run is not
        // called.
        if (!messages_) refuse("it has no \"messages\"");
        hand_over();
    }

  private:
    [[noreturn]] void refuse(const std::string& what) const {
        throw UtilError(exit_status::usage,
                        input_.name() + " is not an export of papyron-util: " + what);
    }
    bool in(Place place) const { return !places_.empty() && places_.back() == place; }
    void scalar(const char* kind);
    void open(bool object);
    void refuse_wrong_head_member(const char* kind) const;
    void require_head() const {
        if (!format_) refuse("its \"format\" must come before its \"messages\"");
        if (!version_) refuse("its \"version\" must come before its \"messages\"");
    }
    // on_run may move the run's contents away, so a fresh run takes its place before more is
    // added.
    void hand_over() {
        if (!run_.empty()) on_run_(run_);
        run_ = runs_.fresh(false);
    }
    std::string message_name() const { return "message " + std::to_string(count_ + 1); }

    InputStream& input_;
    // Held by reference: the caller's handler must outlive this object, as it does within
    // read_export.
    const RunHandler& on_run_;
    ExportRuns runs_;
    std::vector<Place> places_;
    // Not put back when a nested container closes; inside an object a new key comes before the
    // next value anyway.
    std::string key_;
    bool format_ = false, version_ = false, messages_ = false;
    bool has_record_ = false, has_body_ = false;
    std::size_t count_ = 0;  // messages read whole
    HeaderBytes record_{};
    ImportedRun run_;
};

void ExportHandler::refuse_wrong_head_member(const char* kind) const {
    if (key_ == "format")
        refuse("its \"format\" is " + std::string(kind) + ", not \"papyron-export\"");
    if (key_ == "version") refuse("its \"version\" is " + std::string(kind) + ", not 1");
    if (key_ == "messages") refuse("its \"messages\" is " + std::string(kind) + ", not an array");
}

// Takes the values no other method used: refused where something else had to stand, ignored
// elsewhere. A "record" of 5 in the third message gives 'the "record" of message 3 is a number,
// not base64 text'.
void ExportHandler::scalar(const char* kind) {
    if (places_.empty()) refuse("it is not a JSON object");
    if (in(Place::document)) refuse_wrong_head_member(kind);
    if (in(Place::messages)) refuse(message_name() + " is " + kind + ", not an object");
    if (in(Place::message) && (key_ == "record" || key_ == "body"))
        refuse("the \"" + key_ + "\" of " + message_name() + " is " + kind + ", not base64 text");
}

void ExportHandler::open(bool object) {
    const char* kind = object ? "an object" : "an array";
    if (places_.empty()) {
        if (!object) refuse("it is not a JSON object");
        places_.push_back(Place::document);
        return;
    }
    if (in(Place::document) && key_ == "messages" && !object) {
        if (messages_) refuse("it has two \"messages\"");
        // The head is checked before the first message is read, so no run of an unknown format or
        // version reaches on_run.
        require_head();
        messages_ = true;
        places_.push_back(Place::messages);
        return;
    }
    if (in(Place::document)) refuse_wrong_head_member(kind);
    if (in(Place::messages)) {
        if (!object) refuse(message_name() + " is an array, not an object");
        has_record_ = has_body_ = false;
        key_.clear();
        places_.push_back(Place::message);
        return;
    }
    scalar(kind);  // a record or body that is no text
    // What gets here sits under a key the import does not use, or inside such a value.
    places_.push_back(Place::skipped);
}

void ExportHandler::string(std::string& text) {
    if (in(Place::document) && key_ == "format") {
        if (text != "papyron-export") refuse("its \"format\" is not \"papyron-export\"");
        format_ = true;
        return;
    }
    if (in(Place::message) && key_ == "record") {
        const auto bytes = from_base64(text);
        if (!bytes) refuse("the \"record\" of " + message_name() + " is not base64");
        if (bytes->size() != header_record_size)
            refuse("the \"record\" of " + message_name() + " is not 128 bytes");
        std::memcpy(record_.data(), bytes->data(), header_record_size);
        has_record_ = true;
        return;
    }
    if (in(Place::message) && key_ == "body") {
        // Decoded straight behind the run's bodies before it.
        std::string& bodies = run_.next_body();
        const std::size_t start = bodies.size();
        if (!append_from_base64(bodies, text))
            refuse("the \"body\" of " + message_name() + " is not base64");
        // The string holds the run's earlier bodies too, so only its growth is this body's length:
        // 65,535 passes, 65,536 is refused.
        if (bodies.size() - start > 65535)
            refuse("the \"body\" of " + message_name() + " is longer than 65,535 bytes");
        has_body_ = true;
        return;
    }
    scalar("a text");
}

void ExportHandler::end_object() {
    const Place closed = places_.back();
    places_.pop_back();
    if (closed == Place::document) {
        // Needed although require_head asks the same: a document without "messages" never got that
        // far.
        if (!format_) refuse("it has no \"format\"");
        if (!version_) refuse("it has no \"version\"");
    }
    if (closed != Place::message) return;
    // Both checks come before the count goes up, since message_name takes the message being read
    // as count_ + 1.
    if (!has_record_) refuse(message_name() + " has no \"record\"");
    if (!has_body_) refuse(message_name() + " has no \"body\"");
    ++count_;
    run_.add(record_);
    // The two counts are equal only during the first run: after a first run of 100 messages, the
    // next message makes them 101 and 1.
    if (runs_.full(run_, count_ == run_.size())) hand_over();
}

}  // namespace

void read_export(InputStream& input, const RunHandler& on_run, const ExportRuns& runs) {
    ExportHandler handler(input, on_run, runs);
    try {
        read_json_stream(input, handler, longest_token);
    } catch (const JsonStreamError& error) {
        handler.refuse(error);
    }
    handler.finish();
}

// Gives a total for the progress line, 0 when the tail does not show one. The digits must follow
// the colon directly: "exported":250 gives 250, a blank between them gives 0.
std::size_t exported_count_at_end(const InputStream& input) {
    const std::string tail = input.tail(64);
    const std::size_t at = tail.rfind("\"exported\":");
    if (at == std::string::npos) return 0;
    std::size_t count = 0;
    // 11 is the length of the text searched for. The limit on count ends the loop once it reaches
    // a million, so a long row of digits cannot overflow it.
    for (std::size_t i = at + 11;
         i < tail.size() && tail[i] >= '0' && tail[i] <= '9' && count < 1000000; ++i)
        count = count * 10 + static_cast<std::size_t>(tail[i] - '0');
    return count;
}
