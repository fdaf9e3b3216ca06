/*
 * Carries out a Compress and gathers what it did in a CompressReport, which is then put into words
 * or JSON. compress_base chooses between leaving the files alone and the three steps
 * prepare_compress, compress_prepared and measure_compressed, which must run in that order because
 * each fills the part of the report the next or the summary relies on. The freed bytes are not
 * stored but derived from the sizes before and after.
 */
#include "util/compress_job.h"

#include "msgbase/compact_pair.h"
#include "msgbase/compress_files.h"
#include "util/backup.h"
#include "util/compress_preview.h"
#include "util/failure_words.h"
#include "util/hints.h"
#include "util/holders.h"
#include "util/message_fields.h"
#include "util/pair_outcome.h"
#include "util/progress.h"
#include "util/writable_base.h"

namespace {

void sizes_of(const MessageBase& base, std::uint64_t& header, std::uint64_t& text,
              const std::string& what_failed = size_look_failed) {
    header = open_file_size(base, base.header_file, what_failed);
    text = open_file_size(base, base.text_file, what_failed);
}

// Both sizes are made signed before the subtraction, so a file that grew gives a negative number:
// 100 before and 228 after is -128.
std::int64_t freed(std::uint64_t before, std::uint64_t after) {
    return static_cast<std::int64_t>(before) - static_cast<std::int64_t>(after);
}

}  // namespace

CompressReport compress_base(MessageBase& base, const CompressRequest& request) {
    CompressReport report;
    report.left_alone = !compress_would_change(base);
    if (report.left_alone) {
        leave_uncompressed(base, report);
    } else {
        prepare_compress(base, request.backup_dir, report);
        compress_prepared(base, report, request.progress);
        measure_compressed(base, report, "The base was compressed");
    }
    // Reached on both paths, and only after the compress has succeeded: an exception from the
    // steps above leaves the older backups in place.
    report.backups_removed = remove_older_backups(base, request.backup_dir, request.keep_backups);
    return report;
}

void leave_uncompressed(const MessageBase& base, CompressReport& report) {
    // Set here as well, so that a caller who comes straight to this function gets a report that
    // summary and JSON read correctly.
    report.left_alone = true;
    report.kept = base.message_count;
    sizes_of(base, report.header_before, report.text_before);
    report.header_after = report.header_before;  // left alone: the same files
    report.text_after = report.text_before;
}

void prepare_compress(const MessageBase& base, const std::string& backup_dir,
                      CompressReport& report) {
    // Looked for here too, so that a Compress refused for them leaves no backup.
    refuse_held_files(base);
    // An empty directory name means no backup was asked for; report.backup then stays empty, which
    // the summary leaves out and the JSON gives as null.
    if (!backup_dir.empty()) report.backup = back_up_base(base, backup_dir);
}

void compress_prepared(MessageBase& base, CompressReport& report, bool progress) {
    // The old sizes must be read before compress_files replaces the pair. Their sum is also the
    // total the progress line counts towards.
    sizes_of(base, report.header_before, report.text_before);
    Progress progress_line(progress, "Compressing", report.header_before + report.text_before,
                           "bytes");
    // ops calls back into progress_line by reference, so the line is declared first and outlives
    // it.
    const CountingCompressOps ops(
        [&progress_line](std::uint64_t bytes) { progress_line.advance(bytes); });
    // Whether it would change anything was asked before the backup, under the same lock.
    const CompressOutcome outcome = compress_files(base, ops, CompressCheck::decided_to_change);
    // The outcome is copied into the report only past this check, so a refused Compress never
    // passes for a finished one.
    refuse_unless_compressed(base, outcome, {"Compress", "compressed"});
    report.kept = outcome.message_count;
    report.not_carried = outcome.not_carried;
    report.old_pair_kept = outcome.old_pair_kept;
}

// By now the files have already been changed, so the caller's words for that open the failure
// message.
void measure_compressed(const MessageBase& base, CompressReport& report,
                        const std::string& changed) {
    sizes_of(base, report.header_after, report.text_after,
             changed + ", but a message file's size cannot be looked at");
}

std::string compress_summary(const CompressReport& report) {
    std::string text;
    if (report.left_alone) {
        text = "compress: nothing to drop or pack in the " + counted(report.kept, "message") +
               ": the files are left as they are and no backup was made";
    } else {
        // One figure for both files: 256 bytes freed in the header file and 100 added to the text
        // file make 156.
        text = "compressed: " + counted(report.kept, "message") + " kept, " +
               signed_with_commas(freed(report.header_before, report.header_after) +
                                  freed(report.text_before, report.text_after)) +
               " bytes freed";
        if (!report.backup.empty()) text += "; the files before are in " + report.backup;
    }
    if (report.backups_removed > 0)
        text += "; " + counted(report.backups_removed, "older backup") + " removed";
    return text + "\n";
}

Json compress_json(const CompressReport& report) {
    return {{"kept", report.kept},
            {"header_bytes_freed", freed(report.header_before, report.header_after)},
            {"text_bytes_freed", freed(report.text_before, report.text_after)},
            {"backup", report.backup.empty() ? Json(nullptr) : Json(report.backup)},
            {"left_alone", report.left_alone},
            {"backups_removed", report.backups_removed},
            {"not_carried", report.not_carried}};
}
