/*
 * Turns the findings of a damage scan into a list of fixes in words, reading the base and writing
 * nothing. plan_repair stops with a read failure if the scan could not size a file, then makes one
 * pass over the headers that feeds the scan, checks the numbering and adds up the new text size.
 * Findings taken before the pass come first in the plan, those that finish gives come after, and a
 * finding without words adds no fix.
 */
#include "util/repair_plan.h"

#include <algorithm>
#include <cerrno>

#include "msgbase/damage_scan.h"
#include "util/message_fields.h"
#include "util/opened_base.h"
#include "util/writable_base.h"

namespace {

std::string fix_words(const Finding& finding) {
    const auto& n = finding.numbers;
    switch (finding.kind) {
        case FindingKind::partial_record:
            return "the header file ends in " + with_commas(n[0]) +
                   " bytes of a partial record: they are dropped";
        case FindingKind::body_past_end: {
            // The numbers are the body's start, its end and the text file's size. With 900, 1,200
            // and 1,000 the body is cut from 300 to 100 bytes; a start of 1,500 keeps 0, where the
            // unsigned subtraction would wrap round.
            const std::uint64_t kept = n[0] >= n[2] ? 0 : n[2] - n[0];
            return "its body runs past the end of the text file: cut from " +
                   with_commas(n[1] - n[0]) + " to the " + with_commas(kept) + " bytes that exist";
        }
        case FindingKind::bodies_overlap:
            return "its body overlaps the body of record " + std::to_string(n[0]) +
                   ": each gets its own copy of the bytes";
        case FindingKind::unreferenced_bytes:
            return counted(n[0], "byte") +
                   " of the text file belong to no message: they are dropped";
        case FindingKind::compress_unfinished:  // finished or cleared before, as start-up does
        case FindingKind::too_many_records:     // not mended: repair refuses
        case FindingKind::header_unreadable:    // thrown before the plan
        case FindingKind::text_unreadable:
            break;
    }
    return {};
}

void plan_fix(RepairPlan& plan, const Finding& finding) {
    if (finding.kind == FindingKind::too_many_records) plan.too_many_records = true;
    std::string words = fix_words(finding);
    if (!words.empty())
        plan.fixes.push_back({finding.record, finding_kind_name(finding.kind), std::move(words)});
}

/// A file whose size cannot be looked at leaves nothing to plan from.
void throw_if_unreadable(const MessageBase& base, const std::vector<Finding>& found) {
    for (const Finding& finding : found) {
        // Only the two unreadable kinds carry an error number here; for other kinds the value goes
        // unused.
        const auto error = static_cast<int>(finding.numbers[0]);
        if (finding.kind == FindingKind::header_unreadable)
            throw_read_failure("header file", base.header_path, error);
        if (finding.kind == FindingKind::text_unreadable)
            throw_read_failure("text file", base.text_path, error);
    }
}

}  // namespace

RepairPlan plan_repair(const MessageBase& base) {
    RepairPlan plan;
    DamageScan scan(base);
    const std::uint64_t text_size = scan.text_size();
    std::vector<Finding> found = scan.take();
    throw_if_unreadable(base, found);
    const bool read = visit_headers(base, [&](unsigned position, const MessageHeader& header) {
        if (header.number != position) plan.numbered_in_order = false;
        scan.add(position, header);
        // Start and end are both held to the file's size, so the difference cannot wrap: in a file
        // of 1,000 bytes, offset 900 and length 300 add 100, and offset 1,500 adds 0. Bytes that
        // two bodies share count once for each, so the sum can exceed the present file.
        const std::uint64_t start = std::min<std::uint64_t>(header.body_offset, text_size);
        plan.new_text_size +=
            std::min<std::uint64_t>(start + header.body_length, text_size) - start;
    });
    if (!read) throw_read_failure("header file", base.header_path, errno);
    for (const std::vector<Finding>& part : {found, scan.finish()})
        for (const Finding& finding : part) plan_fix(plan, finding);
    return plan;
}
