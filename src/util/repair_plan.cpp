#include "util/repair_plan.h"

#include <algorithm>
#include <cerrno>

#include "util/body_layout.h"
#include "util/message_fields.h"
#include "util/opened_base.h"
#include "util/writable_base.h"

namespace {

void plan_header_size(RepairPlan& plan, std::uint64_t header_size) {
    const std::uint64_t partial = header_size % header_record_size;
    if (partial != 0)
        plan.fixes.push_back({0, "partial_record",
                              "the header file ends in " + with_commas(partial) +
                                  " bytes of a partial record: they are dropped"});
    plan.too_many_records = header_size / header_record_size > max_message_count;
}

void plan_body_past_end(RepairPlan& plan, unsigned position, const MessageHeader& header,
                        std::uint64_t text_size) {
    const std::uint64_t end = std::uint64_t{header.body_offset} + header.body_length;
    if (header.body_length == 0 || end <= text_size) return;
    const std::uint64_t kept = header.body_offset >= text_size ? 0 : text_size - header.body_offset;
    plan.fixes.push_back({position, "body_past_end",
                          "its body runs past the end of the text file: cut from " +
                              with_commas(header.body_length) + " to the " + with_commas(kept) +
                              " bytes that exist"});
}

void plan_layout(RepairPlan& plan, BodyLayout& layout, std::uint64_t text_size) {
    const BodyLayout::Gaps gaps = layout.analyse(text_size, [&](const BodyLayout::Overlap& o) {
        plan.fixes.push_back({o.position, "bodies_overlap",
                              "its body overlaps the body of record " + std::to_string(o.other) +
                                  ": each gets its own copy of the bytes"});
    });
    if (gaps.bytes > 0)
        plan.fixes.push_back({0, "unreferenced_bytes",
                              with_commas(gaps.bytes) + " bytes of the text file belong to no message: "
                                                        "they are dropped"});
}

}  // namespace

RepairPlan plan_repair(const MessageBase& base) {
    RepairPlan plan;
    const std::uint64_t text_size = open_file_size(base.text_file);
    plan_header_size(plan, open_file_size(base.header_file));
    BodyLayout layout;
    layout.reserve(base.message_count);
    RepairPlan records;
    const bool read = visit_headers(base, [&](unsigned position, const MessageHeader& header) {
        if (header.number != position) plan.numbered_in_order = false;
        plan_body_past_end(records, position, header, text_size);
        const std::uint64_t start = std::min<std::uint64_t>(header.body_offset, text_size);
        plan.new_text_size += std::min<std::uint64_t>(start + header.body_length, text_size) - start;
        layout.add(position, header);
    });
    if (!read) throw_read_failure("header file", base.header_path, errno);
    plan.fixes.insert(plan.fixes.end(), records.fixes.begin(), records.fixes.end());
    plan_layout(plan, layout, text_size);
    return plan;
}
