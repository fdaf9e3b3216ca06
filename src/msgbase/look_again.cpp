#include "msgbase/look_again.h"

#include <algorithm>
#include <cstdint>
#include <vector>

bool look_again(int rewrites, int pauses, const FileOps& ops,
                const std::function<Look(bool may_pause)>& look) {
    int rewritten = 0, paused = 0;
    for (;;) {
        switch (look(paused < pauses)) {
            case Look::settled:
                return true;
            case Look::failed:
                return false;
            case Look::rewritten:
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
    return read_fully(ops, fd, found.data(), size, at) == static_cast<ssize_t>(size) &&
           std::equal(found.begin(), found.end(), expected);
}
