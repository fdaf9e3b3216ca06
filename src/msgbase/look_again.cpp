/*
 * Repeats a caller's look at a file until it settles, fails or has rewritten often enough, and
 * compares file contents with bytes in memory. The two comparisons of pieces share one walk that
 * reads the file in blocks; their callbacks decide whether it stops at the first difference or
 * goes on to judge each piece.
 */
#include "msgbase/look_again.h"

#include <algorithm>
#include <cstdint>
#include <vector>

bool look_again(int rewrites, int pauses, const FileOps& ops,
                const std::function<Look(bool may_pause)>& look) {
    int rewritten = 0, paused = 0;
    for (;;) {
        // With pauses at 2, the look is told true, true and then false if it keeps answering
        // not_yet. The loop itself does not enforce the limit: a look that still answers not_yet
        // after false is paused for and called again.
        switch (look(paused < pauses)) {
            case Look::settled:
                return true;
            case Look::failed:
                return false;
            case Look::rewritten:
                // With rewrites at 3, the third rewritten answer returns true at once, so that
                // last write is not looked at again.
                if (++rewritten >= rewrites) return true;
                paused = 0;
                break;
            case Look::not_yet:
                ++paused;
                ops.pause();
                break;
        }
    }
}

bool holds_at(const FileOps& ops, int fd, const void* data, std::size_t size, off_t at) {
    std::vector<std::uint8_t> found(size);
    const auto* expected = static_cast<const std::uint8_t*>(data);
    // A short read or a read error counts as not held, so false does not prove that the bytes
    // differ.
    return read_fully(ops, fd, found.data(), size, at) == static_cast<ssize_t>(size) &&
           std::equal(found.begin(), found.end(), expected);
}

namespace {
/// What holds_pieces_at reads at a time.
constexpr std::size_t compare_block = std::size_t{1} << 20;
}  // namespace

namespace {

/// Compares the pieces with the file from at, a block at a time; held says how each piece
/// compared, and false from it on stops the walk (the rest counted as not held).
bool compare_pieces(const FileOps& ops, int fd,
                    std::span<const std::span<const std::uint8_t>> pieces, off_t at,
                    const std::function<bool(std::size_t piece, bool held)>& held) {
    std::size_t left = 0;
    for (const auto& piece : pieces) left += piece.size();
    std::vector<std::uint8_t> block(std::min(left, compare_block));
    std::size_t in_block = 0, used = 0;  // bytes read into the block, and compared of them
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const auto& piece = pieces[i];
        bool same = true;
        for (std::size_t done = 0; done < piece.size();) {
            // Blocks and pieces need not line up: a block may hold several small pieces, and a
            // large piece may span several blocks. Reading waits until the block is used up, so an
            // empty piece needs no read and counts as held.
            if (used == in_block) {
                in_block = std::min(left, compare_block);
                if (read_fully(ops, fd, block.data(), in_block, at) !=
                    static_cast<ssize_t>(in_block))
                    return false;
                at += static_cast<off_t>(in_block);
                left -= in_block;
                used = 0;
            }
            const std::size_t n = std::min(piece.size() - done, in_block - used);
            // Once a piece differs, its remaining bytes are no longer compared, but done and used
            // still advance so that the next piece is compared at its own place in the file.
            same = same && std::equal(piece.begin() + static_cast<std::ptrdiff_t>(done),
                                      piece.begin() + static_cast<std::ptrdiff_t>(done + n),
                                      block.begin() + static_cast<std::ptrdiff_t>(used));
            done += n;
            used += n;
        }
        if (!held(i, same)) return false;
    }
    return true;
}

}  // namespace

bool holds_pieces_at(const FileOps& ops, int fd,
                     std::span<const std::span<const std::uint8_t>> pieces, off_t at) {
    return compare_pieces(ops, fd, pieces, at, [](std::size_t, bool held) { return held; });
}

std::vector<bool> pieces_held_at(const FileOps& ops, int fd,
                                 std::span<const std::span<const std::uint8_t>> pieces, off_t at) {
    // Starts all false, so pieces the walk never reports because a read failed keep that answer.
    std::vector<bool> held(pieces.size(), false);
    compare_pieces(ops, fd, pieces, at, [&held](std::size_t piece, bool same) {
        held[piece] = same;
        return true;
    });
    return held;
}
