/*
 * Gathers the damage of an open message base as a list of findings. Constructing a DamageScan
 * records what a Compress left behind and anything wrong with the two file sizes; add then takes
 * the records one by one, checks each body against the text file's size and passes it on to the
 * layout. finish closes the pass with what needs all the records, overlaps and unreferenced bytes,
 * while finish_after_read_failure closes a pass that broke off. scan_damage runs this whole order
 * in a header pass of its own.
 */
#include "msgbase/damage_scan.h"

#include <cerrno>
#include <iterator>
#include <utility>

#include "msgbase/compress_files.h"
#include "msgbase/file_io.h"

namespace {

Finding unreadable(FindingKind kind, int error) {
    return {kind, 0, FindingSeverity::error, {static_cast<std::uint64_t>(error)}};
}

}  // namespace

const char* finding_kind_name(FindingKind kind) {
    // Indexed by the kind's value, so the names must stand in FindingKind's order. The assertion
    // catches a wrong count, not a wrong order, and relies on unreferenced_bytes being the last
    // kind.
    static constexpr const char* names[] = {
        "compress_unfinished", "partial_record", "too_many_records", "header_unreadable",
        "text_unreadable",     "body_past_end",  "bodies_overlap",   "unreferenced_bytes"};
    static_assert(std::size(names) ==
                  static_cast<std::size_t>(FindingKind::unreferenced_bytes) + 1);
    return names[static_cast<std::size_t>(kind)];
}

DamageScan::DamageScan(const MessageBase& base, const CompressFileOps& ops) {
    const CompressLeftovers leftovers = find_compress_leftovers(base, ops);
    if (leftovers != CompressLeftovers::none)
        findings_.push_back({FindingKind::compress_unfinished,
                             0,
                             FindingSeverity::error,
                             {static_cast<std::uint64_t>(leftovers)}});
    // Judged at once, because a failed look leaves its reason in errno, which the look at the text
    // file below could overwrite.
    look_at_header_size(file_size_looked_twice(ops, base.header_file));
    const off_t text_size = file_size_looked_twice(ops, base.text_file);
    text_size_known_ = text_size >= 0;
    if (text_size_known_)
        text_size_ = static_cast<std::uint64_t>(text_size);
    else
        findings_.push_back(unreadable(FindingKind::text_unreadable, errno));
    layout_.reserve(base.message_count);
}

void DamageScan::look_at_header_size(off_t size) {
    if (size < 0) return findings_.push_back(unreadable(FindingKind::header_unreadable, errno));
    const auto header_size = static_cast<std::uint64_t>(size);
    const std::uint64_t records = header_size / header_record_size;
    if (header_size % header_record_size != 0)
        findings_.push_back({FindingKind::partial_record,
                             0,
                             FindingSeverity::error,
                             {header_size % header_record_size, records}});
    if (records > max_message_count)
        findings_.push_back({FindingKind::too_many_records, 0, FindingSeverity::error, {records}});
}

void DamageScan::add(unsigned position, const MessageHeader& header) {
    // Added in 64 bits so that the sum does not wrap. With a text file of 1,000 bytes, a body at
    // 900 of length 200 ends at 1,100 and is reported as {900, 1100, 1000}; one of length 100 ends
    // at exactly 1,000 and passes, as does an empty body wherever it points.
    const std::uint64_t end = std::uint64_t{header.body_offset} + header.body_length;
    if (text_size_known_ && header.body_length > 0 && end > text_size_)
        findings_.push_back({FindingKind::body_past_end,
                             position,
                             FindingSeverity::error,
                             {header.body_offset, end, text_size_}});
    layout_.add(position, header);
}

std::vector<Finding> DamageScan::take() {
    return std::exchange(findings_, {});
}

std::vector<Finding> DamageScan::finish_after_read_failure(int read_error) {
    // The layout is not analysed here: the bodies of records the pass never reached would look
    // like unreferenced bytes.
    findings_.push_back(unreadable(FindingKind::header_unreadable, read_error));
    return take();
}

std::vector<Finding> DamageScan::finish() {
    const BodyLayout::Gaps gaps = layout_.analyse(text_size_, [&](const BodyLayout::Overlap& o) {
        findings_.push_back({FindingKind::bodies_overlap,
                             o.position,
                             FindingSeverity::error,
                             {o.other, o.from, o.to}});
    });
    // Without the text file's size the gaps are not known: only overlaps are told.
    if (text_size_known_ && gaps.bytes > 0)
        findings_.push_back({FindingKind::unreferenced_bytes,
                             0,
                             FindingSeverity::note,
                             {gaps.bytes, gaps.runs, gaps.first}});
    return take();
}

std::vector<Finding> scan_damage(const MessageBase& base, const CompressFileOps& ops) {
    DamageScan scan(base, ops);
    const RunsEnd end =
        for_each_header(ops, base.header_file, 1, base.message_count,
                        [&](unsigned position, const HeaderBytes&, const MessageHeader& header) {
                            scan.add(position, header);
                            return true;
                        });
    // Gives the finding for a file that ended too soon a definite code, rather than whatever errno
    // held.
    if (end == RunsEnd::file_ended) errno = EIO;
    if (end == RunsEnd::all_read || end == RunsEnd::stopped) return scan.finish();
    return scan.finish_after_read_failure(errno);
}
