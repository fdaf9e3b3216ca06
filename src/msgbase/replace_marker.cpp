// The marker of a replacement of the pair: its bytes, and the finishing of a replacement
// that was cut off between its renames.
#include "msgbase/replace_marker.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "msgbase/file_io.h"
#include "msgbase/header.h"
#include "msgbase/link_targets.h"

namespace {

constexpr std::size_t marker_size = 64;
constexpr char marker_magic[] = "PAPYRPR1";  // 8 bytes, no NUL stored
using MarkerBytes = std::array<std::uint8_t, marker_size>;

void put_le(MarkerBytes& bytes, std::size_t at, std::uint64_t value, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i)
        bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint64_t get_le(const MarkerBytes& bytes, std::size_t at, std::size_t width) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i) value |= std::uint64_t{bytes[at + i]} << (8 * i);
    return value;
}

/// The marker's u64 fields in the order they are stored, from byte 8.
std::array<std::uint64_t*, 6> wide_fields(ReplaceMarker& marker) {
    return {&marker.header_copy_size,  &marker.text_copy_size,   &marker.header_copy_device,
            &marker.header_copy_inode, &marker.text_copy_device, &marker.text_copy_inode};
}

constexpr std::size_t records_field_at = 8 + 6 * 8;

MarkerBytes encode_marker(ReplaceMarker marker) {
    MarkerBytes bytes{};
    std::memcpy(bytes.data(), marker_magic, 8);
    std::size_t at = 8;
    for (const std::uint64_t* field : wide_fields(marker))
        put_le(bytes, std::exchange(at, at + 8), *field, 8);
    put_le(bytes, records_field_at, marker.old_records, 4);
    return bytes;
}

bool decode_marker(const MarkerBytes& bytes, ReplaceMarker& marker) {
    if (std::memcmp(bytes.data(), marker_magic, 8) != 0 ||
        get_le(bytes, records_field_at + 4, 4) != 0)
        return false;
    std::size_t at = 8;
    for (std::uint64_t* field : wide_fields(marker))
        *field = get_le(bytes, std::exchange(at, at + 8), 8);
    marker.old_records = static_cast<std::uint32_t>(get_le(bytes, records_field_at, 4));
    return true;
}

/// True when status is the file the marker saw, at least size bytes long now, and longer by
/// a multiple of unit at most.
bool same_file_grown(const struct stat& status, std::uint64_t device, std::uint64_t inode,
                     std::uint64_t size, std::uint64_t unit) {
    const auto now = static_cast<std::uint64_t>(status.st_size);
    return static_cast<std::uint64_t>(status.st_dev) == device &&
           static_cast<std::uint64_t>(status.st_ino) == inode && now >= size &&
           (now - size) % unit == 0;
}

/// The records a board appended to the old header file after the marker was written, as far
/// as their bodies lie back to back in the text file from the text copy's end. Empty when the
/// header copy ends in part of a record (nothing can be numbered on behind it); failed set
/// when a file call failed.
std::vector<MessageHeader> board_records(const MessageBase& base, const ReplaceMarker& marker,
                                         std::uint64_t text_size, const CompressFileOps& ops,
                                         bool& failed) {
    std::vector<MessageHeader> board;
    if (marker.header_copy_size % header_record_size != 0 || text_size == marker.text_copy_size)
        return board;
    const int fd = ops.open_file(base.header_path, O_RDONLY);
    const off_t size = fd < 0 ? -1 : file_size(ops, fd);
    failed = size < 0;
    const auto records =
        static_cast<unsigned>(std::min<off_t>(size / header_record_size, max_message_count));
    std::uint64_t end = marker.text_copy_size;
    const auto keep = [&](unsigned, const HeaderBytes&, const MessageHeader& header) {
        if (header.body_offset != end || end + header.body_length > text_size) return false;
        end += header.body_length;
        board.push_back(header);
        return true;
    };
    if (!failed && marker.old_records < records &&
        for_each_header(ops, fd, marker.old_records + 1, records, keep) == RunsEnd::read_failed)
        failed = true;
    if (fd >= 0) ops.close_file(fd);
    const std::uint64_t room = max_message_count - marker.header_copy_size / header_record_size;
    if (board.size() > room) board.resize(room);
    return board;
}

/// The board's records written into the header copy behind the marker's, numbered on.
bool add_board_records(const MessageBase& base, const std::string& header_copy,
                       const ReplaceMarker& marker, std::uint64_t text_size,
                       const CompressFileOps& ops) {
    bool failed = false;
    const std::vector<MessageHeader> board = board_records(base, marker, text_size, ops, failed);
    if (failed) return false;
    if (board.empty()) return true;
    const int fd = ops.open_file(header_copy, O_RDWR | O_NOFOLLOW);
    if (fd < 0) return false;
    const auto records = static_cast<unsigned>(marker.header_copy_size / header_record_size);
    const bool added = append_records_to_copy(fd, records, board, ops);
    return ops.close_file(fd) == 0 && added;
}

}  // namespace

bool write_replace_marker(const std::string& path, const ReplaceMarker& marker,
                          const CompressFileOps& ops) {
    const int fd = ops.create_new(path);
    if (fd < 0) return false;
    const MarkerBytes bytes = encode_marker(marker);
    const bool written = write_all(ops, fd, bytes.data(), bytes.size(), 0) && ops.sync(fd) == 0;
    const int error = errno;
    const bool closed = ops.close_file(fd) == 0;
    if (!written) errno = error;
    return written && closed;
}

MarkerLook read_replace_marker(const std::string& path, const CompressFileOps& ops,
                               ReplaceMarker& marker) {
    struct stat status;
    if (ops.link_status(path, status) != 0 || !S_ISREG(status.st_mode)) return MarkerLook::absent;
    const int fd = ops.open_file(path, O_RDONLY | O_NOFOLLOW);
    if (fd < 0) return MarkerLook::unreadable;
    MarkerBytes bytes{};
    const ssize_t got = read_fully(ops, fd, bytes.data(), bytes.size(), 0);
    const int error = errno;
    ops.close_file(fd);
    errno = error;
    if (got < 0) return MarkerLook::unreadable;
    if (got != static_cast<ssize_t>(bytes.size()) ||
        status.st_size != static_cast<off_t>(marker_size))
        return MarkerLook::absent;
    return decode_marker(bytes, marker) ? MarkerLook::found : MarkerLook::absent;
}

MarkerMatch marker_names_pair(const MessageBase& base, const ReplaceMarker& marker,
                              const CompressFileOps& ops) {
    struct stat header_copy, text;
    if (ops.path_status(temporary_names(base, ops).header_copy, header_copy) != 0 ||
        ops.path_status(base.text_path, text) != 0)
        return MarkerMatch::unreadable;
    const bool ours =
        same_file_grown(header_copy, marker.header_copy_device, marker.header_copy_inode,
                        marker.header_copy_size, header_record_size) &&
        same_file_grown(text, marker.text_copy_device, marker.text_copy_inode,
                        marker.text_copy_size, 1);
    return ours ? MarkerMatch::names_pair : MarkerMatch::names_other;
}

bool finish_cut_off_replace(const MessageBase& base, const ReplaceMarker& marker,
                            const CompressFileOps& ops) {
    const CompressTemporaries names = temporary_names(base, ops);
    struct stat text;
    if (ops.path_status(base.text_path, text) != 0 ||
        !add_board_records(base, names.header_copy, marker,
                           static_cast<std::uint64_t>(text.st_size), ops) ||
        ops.rename_file(names.header_copy, link_target(base.header_path, ops)) != 0)
        return false;
    sync_directory(base, ops);
    // The new pair is whole: a marker left behind names no header copy and is removed later.
    ops.remove_file(names.marker);
    sync_directory(base, ops);
    return true;
}
