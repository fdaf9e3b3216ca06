#include "util/flag_changes.h"

#include <cerrno>

#include "msgbase/file_io.h"
#include "util/exit_status.h"

namespace {

off_t flags_position(unsigned position) {
    return static_cast<off_t>(position - 1) * static_cast<off_t>(header_record_size) +
           static_cast<off_t>(header_field::flags_at);
}

bool write_flags(const MessageBase& base, unsigned position, std::uint8_t flags) {
    return write_all(system_file_ops(), base.header_file, &flags, 1, flags_position(position));
}

}  // namespace

void write_flag_changes(MessageBase& base, const std::vector<FlagChange>& changes) {
    std::size_t written = 0;
    while (written < changes.size() &&
           write_flags(base, changes[written].position, changes[written].new_flags))
        ++written;
    if (written == changes.size() && system_file_ops().sync(base.header_file) == 0) return;
    const int error = errno ? errno : EIO;
    for (std::size_t i = 0; i < written; ++i)
        write_flags(base, changes[i].position, changes[i].old_flags);
    system_file_ops().sync(base.header_file);
    throw UtilError(exit_status::unreadable, "Cannot write the header file " + base.header_path +
                                                 ": " + plain_reason(error) +
                                                 "; no mark was changed");
}
