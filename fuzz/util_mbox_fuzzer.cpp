// The mbox reader and its conversion to the base's form over any bytes: the first byte picks
// --lossy and --truncate, the rest is the file. Every input is either read, message by message
// in runs of at most three, each body one that fits the editor's grid, or refused with a
// sentence and status 2 or 3, never another exception.
#include <sys/mman.h>

#include <cstring>

#include "fuzz/fuzz_support.h"
#include "msgbase/body.h"
#include "util/exit_status.h"
#include "util/mbox_import.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const MailConversion conversion{.lossy = (data[0] & 1) != 0, .truncate = (data[0] & 2) != 0};
    const int fd = memfd_create("mbox", MFD_CLOEXEC);
    FUZZ_CHECK(fd >= 0);
    FUZZ_CHECK(write(fd, data + 1, size - 1) == static_cast<ssize_t>(size - 1));
    std::size_t messages = 0, cut = 0;
    bool refused = false;
    {
        InputStream input("/proc/self/fd/" + std::to_string(fd));
        try {
            read_mbox_messages(input, conversion,
                               [&](ImportedRun& run) {
                                   FUZZ_CHECK(!run.empty() && run.size() <= 3);
                                   for (std::size_t i = 0; i < run.size(); ++i)
                                       FUZZ_CHECK(run.body(i).size() <= sizeof(TextGrid));
                                   messages += run.size();
                               },
                               cut, {.messages = 3, .body_bytes = 1 << 20});
        } catch (const UtilError& error) {
            FUZZ_CHECK(error.status() == exit_status::usage ||
                       error.status() == exit_status::unreadable);
            FUZZ_CHECK(std::strlen(error.what()) > 0);
            refused = true;
        }
    }
    close(fd);
    // A refusal drops the run it stopped, with the cut messages in it.
    if (!refused) FUZZ_CHECK(cut <= messages);
    // Nothing is cut unless --truncate allows it.
    if (!conversion.truncate) FUZZ_CHECK(cut == 0);
    return 0;
}
