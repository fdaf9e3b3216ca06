#include "util/holders.h"

#include <algorithm>

#include "util/exit_status.h"

namespace {

constexpr const char* full_screen_program = "papyron";

}  // namespace

std::vector<FileHolder> UtilCompressOps::find_holders(const std::vector<HeldFile>& files,
                                                      bool lasting) const {
    std::vector<FileHolder> holders = CompressFileOps::find_holders(files, lasting);
    std::erase_if(holders, [](const FileHolder& h) { return h.program == full_screen_program; });
    return holders;
}

const CompressFileOps& util_compress_ops() {
    static const UtilCompressOps ops;
    return ops;
}

void throw_files_held(const std::vector<FileHolder>& holders) {
    std::string named;
    for (const FileHolder& h : holders) {
        if (!named.empty()) named += ", ";
        named += h.program + " (process " + std::to_string(h.pid) + ") holds " + h.path;
    }
    throw UtilError(exit_status::busy,
                    "Another program has the message files open: " + named +
                        "; replacing the files would cut it off from the base, so nothing was "
                        "changed: close it first");
}

void refuse_held_files(const MessageBase& base) {
    const auto holders =
        util_compress_ops().find_holders(files_at({base.header_path, base.text_path}), true);
    if (!holders.empty()) throw_files_held(holders);
}
