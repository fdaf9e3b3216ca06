#include "util/base_damage.h"

#include "msgbase/compress_files.h"
#include "util/body_layout.h"
#include "util/writable_base.h"

namespace {

void add_compress_copies(std::vector<std::string>& errors, const MessageBase& base) {
    if (find_compress_leftovers(base) != CompressLeftovers::none)
        errors.push_back("the copies of a Compress that did not finish are left beside it");
}

void add_header_size(std::vector<std::string>& errors, std::uint64_t header_size) {
    if (header_size % header_record_size != 0)
        errors.push_back("the header file ends in a partial record");
    if (header_size / header_record_size > max_message_count)
        errors.push_back("the header file holds more than 65,535 records");
}

void add_bodies(std::vector<std::string>& errors, const MessageBase& base, std::uint64_t text_size) {
    BodyLayout layout;
    layout.reserve(base.message_count);
    bool past_end_told = false;
    const auto visit = [&](unsigned position, const MessageHeader& header) {
        const std::uint64_t end = std::uint64_t{header.body_offset} + header.body_length;
        if (header.body_length > 0 && end > text_size && !past_end_told) {
            errors.push_back("record " + std::to_string(position) +
                             ": its body runs past the end of the text file");
            past_end_told = true;  // one says enough: check lists them all
        }
        layout.add(position, header);
    };
    if (!visit_headers(base, visit)) {
        errors.push_back("the header file cannot be read: " + plain_reason(errno));
        return;
    }
    bool overlap_told = false;
    layout.analyse(text_size, [&](const BodyLayout::Overlap& overlap) {
        if (overlap_told) return;
        overlap_told = true;
        errors.push_back("record " + std::to_string(overlap.position) +
                         ": its body overlaps the body of record " + std::to_string(overlap.other));
    });
}

}  // namespace

std::vector<std::string> base_damage(const MessageBase& base) {
    std::vector<std::string> errors;
    add_compress_copies(errors, base);
    add_header_size(errors, open_file_size(base.header_file));
    add_bodies(errors, base, open_file_size(base.text_file));
    return errors;
}
