#pragma once
// The messages of a JSON export (export --format json) as the files held them: each record's
// 128 bytes and its body's stored bytes, taken from the export's lossless members.
#include <string>
#include <string_view>
#include <vector>

#include "msgbase/header.h"

struct ImportedMessage {
    HeaderBytes record;
    std::string body;
};

/// The export's messages in order; a UtilError (2) naming the message and the member when
/// the text is not such an export.
std::vector<ImportedMessage> parse_export(std::string_view json, const std::string& name);
