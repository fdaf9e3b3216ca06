#pragma once
// Looking again at what was written while a board may write beside it without the lock: a
// board that seeks an end and then writes can go over bytes put there between its two calls,
// and a board's append may be under way when its file is looked at. Every such loop goes
// through look_again and every read-back through holds_at, with their limits named here.
#include <sys/types.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "msgbase/file_io.h"

namespace look_limits {
/// Writes again of what a board wrote over (a Save's record or body, a carried message), or
/// rounds of looks once the board has let go of the files; then what is there stays.
constexpr int rewrites = 3;
/// Appends of the same bytes where a board's write went over all of them (append_all).
constexpr int appends = 3;
/// Looks, a pause apart, for the record of a body that has grown the old text file during a
/// Compress; then the body is left (a body with no record is dropped by a Compress anyway).
constexpr int pauses_for_a_record = 20;
/// Pauses while another program holds the files: a second at a millisecond each.
constexpr int pauses_while_held = 1000;
/// Pauses, once a new pair is in place, for the record of a body a board put at the replaced
/// text file's end: a second at a millisecond each. A body whose record has not come by then
/// is no message (a board cut off between its two writes leaves one), and stays out.
constexpr int pauses_for_a_late_record = 1000;
/// For a look that ends only when it finds nothing new (Compress's look for growth).
constexpr int no_end = INT_MAX;
}  // namespace look_limits

/// What one look found.
enum class Look {
    settled,    // all is as written, or nothing is left to do
    rewritten,  // something was written again (or copied anew): look again
    not_yet,    // a board's write seems under way: pause and look again
    failed,     // a read or write failed
};

/// Looks until a look settles or fails. After rewritten it looks again, up to rewrites times
/// in all (then it stops as settled); after not_yet it pauses (ops.pause) and looks again, up
/// to pauses times in a row since the last rewrite, after which may_pause is false and the
/// look must decide without waiting. False when a look failed.
bool look_again(int rewrites, int pauses, const FileOps& ops,
                const std::function<Look(bool may_pause)>& look);

/// True when the file holds exactly these size bytes at offset at.
bool holds_at(const FileOps& ops, int fd, const void* data, std::size_t size, off_t at);
/// True when the file holds the pieces one after another from at; read a block at a time, so
/// that a run of many megabytes is not read into memory whole, nor put together to compare.
bool holds_pieces_at(const FileOps& ops, int fd,
                     std::span<const std::span<const std::uint8_t>> pieces, off_t at);
/// The same read, piece by piece: whether the file holds each one where it follows the one
/// before it (false for every piece from a read that failed on).
std::vector<bool> pieces_held_at(const FileOps& ops, int fd,
                                 std::span<const std::span<const std::uint8_t>> pieces, off_t at);
