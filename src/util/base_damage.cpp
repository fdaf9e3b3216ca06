/*
 * Turns the results of a damage scan into one refusal for a command that is about to write.
 * first_refusal walks the findings in the order given, refused weighs each by its severity and the
 * caller's overlap policy, and damage_words phrases the one that stops the command. Nothing is
 * kept between calls.
 */
#include "util/base_damage.h"

#include "msgbase/failure.h"

namespace {

std::string record_words(const Finding& finding, const std::string& what) {
    return "record " + std::to_string(finding.record) + ": " + what;
}

/// A finding as a command's refusal gives it: in the file layer's own words where it has them
/// (a Compress not finished, 65,535 records, the reason a file cannot be read), else the
/// damage named.
std::string damage_words(const Finding& finding) {
    // What numbers[0] means depends on the kind: the reason code for an unreadable file, narrowed
    // to the int plain_reason is given, but the other record's number for an overlap.
    switch (finding.kind) {
        case FindingKind::compress_unfinished:
            return refusal_words(FileRefusal::compress_unfinished);
        case FindingKind::partial_record:
            return "the header file ends in a partial record";
        case FindingKind::too_many_records:
            return refusal_words(FileRefusal::header_file_overfull);
        case FindingKind::header_unreadable:
            return "the header file cannot be read: " +
                   plain_reason(static_cast<int>(finding.numbers[0]));
        case FindingKind::text_unreadable:
            return "the text file cannot be read: " +
                   plain_reason(static_cast<int>(finding.numbers[0]));
        case FindingKind::body_past_end:
            return record_words(finding, "its body runs past the end of the text file");
        case FindingKind::bodies_overlap:
            return record_words(finding, "its body overlaps the body of record " +
                                             std::to_string(finding.numbers[0]));
        case FindingKind::unreferenced_bytes:
            break;
    }
    return {};
}

// Anything below an error is passed over. Of the errors, only bodies_overlap depends on the
// caller.
bool refused(const Finding& finding, Overlaps overlaps) {
    if (finding.severity != FindingSeverity::error) return false;
    return finding.kind != FindingKind::bodies_overlap || overlaps == Overlaps::refused;
}

}  // namespace

// An overlap that is allowed does not end the walk, so a later error is still found and refused.
std::optional<std::string> first_refusal(const std::vector<Finding>& findings, Overlaps overlaps) {
    for (const Finding& finding : findings)
        if (refused(finding, overlaps)) return damage_words(finding);
    return std::nullopt;
}
