#include "util/import_json.h"

#include <cstring>

#include "util/base64.h"
#include "util/exit_status.h"
#include "util/message_fields.h"

namespace {

[[noreturn]] void refuse(const std::string& name, const std::string& what) {
    throw UtilError(exit_status::usage, name + " is not an export of papyron-util: " + what);
}

/// A base64 member's bytes, refused when it is missing or not base64.
std::string bytes_of(const Json& message, const char* member, const std::string& name, std::size_t index) {
    const auto found = message.find(member);
    if (found == message.end() || !found->is_string())
        refuse(name, "message " + std::to_string(index + 1) + " has no \"" + member + "\"");
    auto bytes = from_base64(found->get<std::string>());
    if (!bytes) refuse(name, "the \"" + std::string(member) + "\" of message " + std::to_string(index + 1) + " is not base64");
    return *bytes;
}

}  // namespace

std::vector<ImportedMessage> parse_export(std::string_view json, const std::string& name) {
    const Json document = Json::parse(json, nullptr, false);
    if (document.is_discarded()) refuse(name, "it is not JSON");
    if (!document.is_object() || document.value("format", "") != "papyron-export")
        refuse(name, "its \"format\" is not \"papyron-export\"");
    if (document.value("version", 0) != 1) refuse(name, "its \"version\" is not 1");
    const auto messages = document.find("messages");
    if (messages == document.end() || !messages->is_array()) refuse(name, "it has no \"messages\"");
    std::vector<ImportedMessage> imported;
    imported.reserve(messages->size());
    for (std::size_t i = 0; i < messages->size(); ++i) {
        const Json& message = (*messages)[i];
        if (!message.is_object()) refuse(name, "message " + std::to_string(i + 1) + " is not an object");
        const std::string record = bytes_of(message, "record", name, i);
        if (record.size() != header_record_size)
            refuse(name, "the record of message " + std::to_string(i + 1) + " is not 128 bytes");
        std::string body = bytes_of(message, "body", name, i);
        if (body.size() > 65535)
            refuse(name, "the body of message " + std::to_string(i + 1) + " is longer than 65,535 bytes");
        ImportedMessage m;
        std::memcpy(m.record.data(), record.data(), m.record.size());
        m.body = std::move(body);
        imported.push_back(std::move(m));
    }
    return imported;
}
