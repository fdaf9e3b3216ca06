#include "util/base_damage.h"

#include <cerrno>

#include "msgbase/compress_files.h"
#include "util/writable_base.h"

DamageScan::DamageScan(const MessageBase& base) : text_size_(open_file_size(base.text_file)) {
    if (find_compress_leftovers(base) != CompressLeftovers::none)
        errors_.push_back("the copies of a Compress that did not finish are left beside it");
    const std::uint64_t header_size = open_file_size(base.header_file);
    if (header_size % header_record_size != 0)
        errors_.push_back("the header file ends in a partial record");
    if (header_size / header_record_size > max_message_count)
        errors_.push_back("the header file holds more than 65,535 records");
    layout_.reserve(base.message_count);
}

void DamageScan::add(unsigned position, const MessageHeader& header) {
    const std::uint64_t end = std::uint64_t{header.body_offset} + header.body_length;
    if (header.body_length > 0 && end > text_size_ && !past_end_told_) {
        errors_.push_back("record " + std::to_string(position) +
                          ": its body runs past the end of the text file");
        past_end_told_ = true;  // one says enough: check lists them all
    }
    layout_.add(position, header);
}

std::vector<std::string> DamageScan::finish_after_read_failure(int read_error) {
    errors_.push_back("the header file cannot be read: " + plain_reason(read_error));
    return std::move(errors_);
}

std::vector<std::string> DamageScan::finish() {
    bool overlap_told = false;
    layout_.analyse(text_size_, [&](const BodyLayout::Overlap& overlap) {
        if (overlap_told) return;
        overlap_told = true;
        errors_.push_back("record " + std::to_string(overlap.position) +
                          ": its body overlaps the body of record " + std::to_string(overlap.other));
    });
    return std::move(errors_);
}

std::vector<std::string> base_damage(const MessageBase& base) {
    DamageScan scan(base);
    const bool read = visit_headers(base, [&](unsigned position, const MessageHeader& header) {
        scan.add(position, header);
    });
    return read ? scan.finish() : scan.finish_after_read_failure(errno);
}
