/*
 * Puts the figures of a CompressEstimate into words for the shell and into JSON for scripts. Both
 * forms ask the same estimate, so they agree on the bytes freed, and nothing here writes to the
 * base.
 */
#include "util/compress_preview.h"

std::string signed_with_commas(std::int64_t value) {
    return value < 0 ? "-" + with_commas(static_cast<std::uint64_t>(-value))
                     : with_commas(static_cast<std::uint64_t>(value));
}

// The parts are signed and the total is their plain sum: 128 freed of the header file and -56 of
// the text file read as 72 bytes.
std::string freed_words(const CompressEstimate& estimate) {
    return "a Compress would free " +
           signed_with_commas(estimate.header_bytes_freed() + estimate.text_bytes_freed()) +
           " bytes (" + signed_with_commas(estimate.header_bytes_freed()) +
           " of the header file, " + signed_with_commas(estimate.text_bytes_freed()) +
           " of the text file)";
}

Json freed_json(const CompressEstimate& estimate) {
    return {{"kept", estimate.kept()},
            {"header_bytes_freed", estimate.header_bytes_freed()},
            {"text_bytes_freed", estimate.text_bytes_freed()}};
}

std::unique_ptr<JsonArrayDocument> messages_json(UtilContext& ctx, const MessageBase& base,
                                                 const Json& head) {
    if (!ctx.json) return nullptr;
    Json members = base_json(base);
    members.update(head);
    return std::make_unique<JsonArrayDocument>(ctx.out, members, "messages");
}
