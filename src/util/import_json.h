#pragma once
// The messages of a JSON export (export --format json) as the files held them, each record's
// 128 bytes and its body's stored bytes, read as a stream (nlohmann-json's SAX interface)
// and handed over in runs: memory does not grow with the export.
#include <algorithm>
#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "msgbase/header.h"
#include "util/input_stream.h"

struct ImportedMessage {
    HeaderBytes record;
    std::string body;
};

/// A run of messages as read, their bodies back to back in one buffer: the file layer writes
/// them as they lie, without putting them together again, and no body is a block of its own.
class ImportedRun {
  public:
    std::size_t size() const { return records_.size(); }
    bool empty() const { return records_.empty(); }
    const HeaderBytes& record(std::size_t i) const { return records_[i]; }
    std::span<const std::uint8_t> body(std::size_t i) const {
        const std::size_t start = i == 0 ? 0 : ends_[i - 1];
        return {reinterpret_cast<const std::uint8_t*>(bodies_.data()) + start, ends_[i] - start};
    }
    std::size_t body_bytes() const { return bodies_.size(); }
    /// The buffer a reader appends the next message's body to, before add.
    std::string& next_body() { return bodies_; }
    /// The next message: its record, its body what next_body gained since the message before.
    void add(const HeaderBytes& record) {
        records_.push_back(record);
        ends_.push_back(bodies_.size());
    }
    void add(const ImportedMessage& message) {
        bodies_ += message.body;
        add(message.record);
    }
    /// Room for a run's bodies up to this many bytes, so that they are not moved as it grows.
    void reserve(std::size_t body_bytes) { bodies_.reserve(body_bytes); }

  private:
    std::vector<HeaderBytes> records_;
    std::string bodies_;
    std::vector<std::size_t> ends_;  // where each body ends in bodies_
};

/// How long a run is. Each run costs the file layer a look for holders and two flushes
/// whatever its length, and the first is read before anything is written: long runs, and a
/// shorter first one.
struct ExportRuns {
    std::size_t messages = 16384;                         // at most this many messages in a run
    std::size_t body_bytes = std::size_t{16} << 20;       // and at most about this many body bytes
    std::size_t first_body_bytes = std::size_t{4} << 20;  // for the first run
    std::size_t bytes_for(bool first) const {
        return first ? std::min(first_body_bytes, body_bytes) : body_bytes;
    }
    /// A run ready to hand over, the first or a later one.
    bool full(const ImportedRun& run, bool first) const {
        return run.size() >= messages || run.body_bytes() >= bytes_for(first);
    }
    /// An empty run with room for what it may hold.
    ImportedRun fresh(bool first) const {
        ImportedRun run;
        run.reserve(bytes_for(first) + 65535);
        return run;
    }
};

using RunHandler = std::function<void(ImportedRun& run)>;

/// Reads the export, calling on_run for each run of messages in order and for the last,
/// shorter one. "format" and "version" must come before "messages" (export writes them so),
/// so that nothing is handed over from a document that is not an export. A UtilError (2)
/// naming the member, and the message when it is one, when the text is not such an export:
/// the runs before it were handed over. Nothing after the document but white space.
void read_export(InputStream& input, const RunHandler& on_run, const ExportRuns& runs = {});

/// The "exported" count at the end of an export in a regular file, read on its own for a
/// progress line; 0 when it is not there.
std::size_t exported_count_at_end(const InputStream& input);
