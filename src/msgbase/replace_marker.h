#pragma once
// The marker a replacement of the pair (restore, repair: replace_message_files) keeps beside
// its copies from before its first rename until after its second. A header copy alone with a
// marker that names it and the text file belongs to that replacement, however its records
// are numbered, and start-up finishes it; Compress writes none, so a header copy alone
// without one is judged by how it fits the text file, as for every pair before markers.
//
// The marker is 64 bytes, integers little-endian: "PAPYRPR1", then the header copy's and the
// text copy's sizes, devices and inodes (u64 each), the old header file's record count when
// the copies were written (u32) and 4 bytes of zeros. A pair of copies removes a marker left
// there before it makes its copies, so no marker outlives the copies it was written for.
#include <cstdint>
#include <string>

#include "msgbase/message_base.h"
#include "msgbase/pair_of_copies.h"

constexpr const char* replace_marker_file_name = "PCPAIR.TMP";

/// The copies a replacement put beside the files, as they were just before its first rename.
struct ReplaceMarker {
    std::uint64_t header_copy_size = 0, text_copy_size = 0;
    std::uint64_t header_copy_device = 0, header_copy_inode = 0;
    std::uint64_t text_copy_device = 0, text_copy_inode = 0;
    std::uint32_t old_records = 0;  // the old header file's records; a board's come after
};

/// Creates the marker at path (never over a file there), writes it and flushes it; false
/// with errno set. The caller flushes the directory.
bool write_replace_marker(const std::string& path, const ReplaceMarker& marker,
                          const CompressFileOps& ops);

enum class MarkerLook {
    absent,      // no marker, or one of another form (then not this program's)
    found,       // read whole
    unreadable,  // a file call failed, errno set
};
MarkerLook read_replace_marker(const std::string& path, const CompressFileOps& ops,
                               ReplaceMarker& marker);

enum class MarkerMatch { names_pair, names_other, unreadable };
/// names_pair when the header copy at its path is the marker's, grown by whole records at
/// most, and the text file at the base's path is the marker's text copy, grown at most: the
/// replacement was cut off between its renames.
MarkerMatch marker_names_pair(const MessageBase& base, const ReplaceMarker& marker,
                              const CompressFileOps& ops);

/// Finishes a replacement cut off between its renames: the records a board appended to the
/// old header file since (past old_records, their bodies back to back in the text file from
/// the text copy's end) added to the header copy, numbered on from its last; the second
/// rename; the marker removed. False when a file call failed (the job is left for the next
/// start, the marker still there).
bool finish_cut_off_replace(const MessageBase& base, const ReplaceMarker& marker,
                            const CompressFileOps& ops);
