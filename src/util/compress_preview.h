#pragma once
// What a Compress would drop and free, shown without writing: the lines of the messages
// marked for deletion and the bytes each file would lose. For compress and purge --dry-run.
#include <cstdint>
#include <memory>

#include "msgbase/message_base.h"
#include "util/command.h"
#include "util/compress_estimate.h"
#include "util/message_fields.h"

/// "1,234", or "-56" for a count that went the other way.
std::string signed_with_commas(std::int64_t value);
/// "a Compress would free 1,234 bytes (128 of the header file, 1,106 of the text file)".
std::string freed_words(const CompressEstimate& estimate);
Json freed_json(const CompressEstimate& estimate);

/// With --json, the document {header_file, text_file, ...head, "messages": [...]}; null
/// without.
std::unique_ptr<JsonArrayDocument> messages_json(UtilContext& ctx, const MessageBase& base,
                                                 const Json& head);
