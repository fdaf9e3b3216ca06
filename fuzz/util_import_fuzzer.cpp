// The streaming reader of a JSON export against nlohmann-json's whole-document parser: any
// bytes are either refused with a sentence and status 2 or 3 (never another exception), or
// read as the export the whole document is, message for message, in runs of at most three.
#include <sys/mman.h>

#include <cstring>
#include <nlohmann/json.hpp>

#include "fuzz/fuzz_support.h"
#include "util/base64.h"
#include "util/exit_status.h"
#include "util/import_json.h"

namespace {

/// The export the whole document holds, by the same rules, or nothing.
std::optional<std::vector<ImportedMessage>> whole_document_export(const std::uint8_t* data,
                                                                  std::size_t size) {
    if (std::memchr(data, 0, size) != nullptr) return std::nullopt;
    const auto doc = nlohmann::json::parse(data, data + size, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
    const auto format = doc.find("format"), version = doc.find("version"),
               messages = doc.find("messages");
    if (format == doc.end() || *format != "papyron-export") return std::nullopt;
    if (version == doc.end() || !version->is_number_unsigned() || *version != 1)
        return std::nullopt;
    if (messages == doc.end() || !messages->is_array()) return std::nullopt;
    std::vector<ImportedMessage> read;
    for (const auto& message : *messages) {
        if (!message.is_object() || !message.contains("record") || !message.contains("body"))
            return std::nullopt;
        if (!message["record"].is_string() || !message["body"].is_string()) return std::nullopt;
        const auto record = from_base64(message["record"].get<std::string>());
        auto body = from_base64(message["body"].get<std::string>());
        if (!record || record->size() != header_record_size || !body || body->size() > 65535)
            return std::nullopt;
        ImportedMessage m;
        std::memcpy(m.record.data(), record->data(), header_record_size);
        m.body = std::move(*body);
        read.push_back(std::move(m));
    }
    return read;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const int fd = memfd_create("export", MFD_CLOEXEC);
    FUZZ_CHECK(fd >= 0);
    FUZZ_CHECK(write(fd, data, size) == static_cast<ssize_t>(size));
    std::vector<ImportedMessage> streamed;
    bool refused = false;
    {
        InputStream input("/proc/self/fd/" + std::to_string(fd));
        try {
            read_export(
                input,
                [&](ImportedRun& run) {
                    FUZZ_CHECK(!run.empty() && run.size() <= 3);
                    for (std::size_t i = 0; i < run.size(); ++i) {
                        const auto body = run.body(i);
                        streamed.push_back({run.record(i), std::string(body.begin(), body.end())});
                    }
                },
                {.messages = 3, .body_bytes = 1 << 20});
        } catch (const UtilError& error) {
            FUZZ_CHECK(error.status() == exit_status::usage ||
                       error.status() == exit_status::unreadable);
            FUZZ_CHECK(std::strstr(error.what(), "is not an export") != nullptr);
            refused = true;
        }
    }
    close(fd);
    const auto whole = whole_document_export(data, size);
    // Duplicate members and a head after the messages are refused by the stream alone.
    if (!refused) {
        FUZZ_CHECK(whole);
        FUZZ_CHECK(whole->size() == streamed.size());
        for (std::size_t i = 0; i < streamed.size(); ++i) {
            FUZZ_CHECK((*whole)[i].record == streamed[i].record);
            FUZZ_CHECK((*whole)[i].body == streamed[i].body);
        }
    }
    return 0;
}
