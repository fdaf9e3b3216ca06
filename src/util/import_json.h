#pragma once
// The messages of a JSON export (export --format json) as the files held them, each record's
// 128 bytes and its body's stored bytes, read as a stream (nlohmann-json's SAX interface)
// and handed over in runs: memory does not grow with the export.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "msgbase/header.h"
#include "util/input_stream.h"

struct ImportedMessage {
    HeaderBytes record;
    std::string body;
};

struct ExportRuns {
    std::size_t messages = 8192;                    // at most this many messages in a run
    std::size_t body_bytes = std::size_t{8} << 20;  // and at most about this many body bytes
};

using RunHandler = std::function<void(std::vector<ImportedMessage>& run)>;

/// Reads the export, calling on_run for each run of messages in order and for the last,
/// shorter one. "format" and "version" must come before "messages" (export writes them so),
/// so that nothing is handed over from a document that is not an export. A UtilError (2)
/// naming the member, and the message when it is one, when the text is not such an export:
/// the runs before it were handed over. Nothing after the document but white space.
void read_export(InputStream& input, const RunHandler& on_run, const ExportRuns& runs = {});

/// The "exported" count at the end of an export in a regular file, read on its own for a
/// progress line; 0 when it is not there.
std::size_t exported_count_at_end(const InputStream& input);
