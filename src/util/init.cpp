// init: an empty message base, the two files created as papyron creates them where it finds
// none, and never where either file is already.
#include <sys/stat.h>

#include <cerrno>

#include "util/failure_words.h"
#include "util/hints.h"
#include "util/message_fields.h"
#include "util/write_commands.h"

namespace {

/// A UtilError when path is there, or when it cannot be looked at (a file given as the
/// directory, a name too long): nothing is created where the look does not say "none".
void refuse_if_there(const MessageBase& base, const std::string& path) {
    struct stat status;
    if (system_file_ops().link_status(path, status) == 0)
        throw UtilError(exit_status::unreadable,
                        "A message base is in " + base_place(base) + " already (" + path +
                            " is there); init creates one only where there is none");
    if (errno != ENOENT)
        throw UtilError(exit_status::unreadable, "Cannot look at " + path + ": " +
                                                     plain_reason(errno) + "; nothing was created");
}

int run_init(UtilContext& ctx) {
    MessageBase base;
    locate_message_files_in(base, ctx.directory);
    refuse_missing_directory(base);
    for (const std::string& path : {base.header_path, base.text_path}) refuse_if_there(base, path);
    FileFailure failure;
    if (!open_message_base(base, failure)) throw_open_failure(base, failure);
    close_message_base(base);
    if (ctx.json) {
        Json doc = base_json(base);
        doc["message_count"] = 0;
        ctx.out.write(doc.dump() + "\n");
    } else {
        ctx.out.write("Created an empty message base in " + base_place(base) + ": " +
                      base.header_path + " and " + base.text_path + "\n");
    }
    return exit_status::done;
}

}  // namespace

WriteSteps add_init_options(CLI::App&, UtilContext& ctx) {
    return {[&ctx]() -> std::optional<int> { return run_init(ctx); }, nullptr};
}
