#pragma once
// The damage a base can show, found once and read three ways: check words each finding,
// the writing commands refuse on the first that matters to them, repair mends each kind.
// Only the files are read; nothing is changed.
#include <array>
#include <cstdint>
#include <vector>

#include "msgbase/body_layout.h"
#include "msgbase/compress_files.h"
#include "msgbase/header.h"
#include "msgbase/message_base.h"

enum class FindingKind {
    compress_unfinished,  // numbers: {CompressLeftovers}
    partial_record,       // {bytes past the whole records, whole records}
    too_many_records,     // {records}
    header_unreadable,    // {errno}: its size could not be looked at, or a read failed
    text_unreadable,      // {errno}: its size could not be looked at; no body is checked
    body_past_end,        // {body's first byte, its end (excluded), text file's size}
    bodies_overlap,       // {the record it starts inside, first byte both hold, end}
    unreferenced_bytes,   // {bytes, runs, first byte of the first run}
};

/// The kind's name as check and repair give it: "bodies_overlap", ...
const char* finding_kind_name(FindingKind kind);

enum class FindingSeverity { error, note };

struct Finding {
    FindingKind kind;
    unsigned record = 0;  // 0: the base as a whole
    FindingSeverity severity = FindingSeverity::error;
    std::array<std::uint64_t, 3> numbers{};
};

/// The look fed the records by a pass over the header file, so that a command that reads
/// every record anyway reads the file once for both.
class DamageScan {
  public:
    /// Looks at what lies beside the base and at the sizes of both files, as they are now.
    /// A size that cannot be looked at (twice) is a finding of its own, never a size of 0.
    explicit DamageScan(const MessageBase& base,
                        const CompressFileOps& ops = system_compress_ops());
    void add(unsigned position, const MessageHeader& header);
    /// The findings so far, handed over (the record findings in record order).
    std::vector<Finding> take();
    /// What only the whole pass shows (overlaps, bytes no record points to), with the
    /// findings not yet taken; or after a pass that failed with read_error.
    std::vector<Finding> finish();
    std::vector<Finding> finish_after_read_failure(int read_error);

    std::uint64_t text_size() const { return text_size_; }
    /// False when the text file's size could not be looked at: the bodies are not judged.
    bool text_size_known() const { return text_size_known_; }

  private:
    void look_at_header_size(off_t size);

    std::vector<Finding> findings_;
    std::uint64_t text_size_ = 0;
    bool text_size_known_ = false;
    BodyLayout layout_;
};

/// The whole look for the open base, in a pass of its own (header file in runs, no bodies).
std::vector<Finding> scan_damage(const MessageBase& base,
                                 const CompressFileOps& ops = system_compress_ops());
