// timed_steps: one in-process step of the program on a message base, timed, for the paired
// rounds of bench/pairs.py. Each prints its time in milliseconds as its last line.
//
//   timed_steps menu-compress DIR   Compress from the menu: Y to the WARNING! question, then
//                                   the time until the rebuilt list is presented
//   timed_steps find DIR [TIMES]    Find with a pattern that fits no header, from message 1;
//                                   the median of TIMES searches (default 25)
//   timed_steps read-header DIR [TIMES]
//                                   the header file read once from start to end into a
//                                   buffer of its size; the median of TIMES reads
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "messages/context.h"
#include "screen/scripted_platform.h"
#include "shell/startup.h"
#include "tools/compress.h"
#include "tools/find.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms_between(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

/// Notes when the frame after the "Compressing" notice is presented: the list drawn again.
class WatchedPlatform : public ScriptedPlatform {
  public:
    void present(const ScreenCells& cells, const CursorView& cursor) override {
        ScriptedPlatform::present(cells, cursor);
        const bool notice = row_text(5).find("Compressing") != std::string::npos;
        if (notice) saw_notice_ = true;
        if (saw_notice_ && !notice && !list_shown_) list_shown_ = Clock::now();
    }
    std::optional<Clock::time_point> list_shown_;

  private:
    bool saw_notice_ = false;
};

void start(Context& ctx, const char* dir) {
    std::string error;
    // The program looks in its working directory first.
    if (chdir(dir) != 0 || !start_program(ctx, dir, error)) {
        std::fprintf(stderr, "timed_steps: %s\n", error.c_str());
        std::exit(2);
    }
}

int menu_compress(const char* dir) {
    WatchedPlatform platform;
    Context ctx(platform);
    start(ctx, dir);
    Clock::time_point pressed;
    platform.on_key = [&](KeyCode) { pressed = Clock::now(); };
    platform.push_key('Y');
    compress_messages(ctx);
    ctx.console.present();  // what the menu's wait for the next key does
    if (!platform.list_shown_) {
        std::fprintf(stderr, "timed_steps: the list was not drawn again\n");
        return 2;
    }
    std::printf("%.3f\n", ms_between(pressed, *platform.list_shown_));
    close_message_base(ctx.base);
    return 0;
}

int find(const char* dir, int times) {
    ScriptedPlatform platform;
    Context ctx(platform);
    start(ctx, dir);
    set_header_text(ctx.find_pattern.to, "NOBODY AT ALL");
    std::vector<double> taken;
    for (int i = 0; i < times; ++i) {
        ctx.list.current_message = 1;
        const Clock::time_point from = Clock::now();
        if (search_messages(ctx, ctx.find_pattern) != 0) return 2;
        taken.push_back(ms_between(from, Clock::now()));
    }
    std::printf("%.4f\n", median(taken));
    close_message_base(ctx.base);
    return 0;
}

int read_header(const char* dir, int times) {
    const std::string path = std::string(dir) + "/pcplus.hdr";
    const int fd = open(path.c_str(), O_RDONLY);
    struct stat status;
    if (fd < 0 || fstat(fd, &status) != 0) return 2;
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(status.st_size));
    std::vector<double> taken;
    for (int i = 0; i < times; ++i) {
        const Clock::time_point from = Clock::now();
        std::size_t done = 0;
        while (done < buffer.size()) {
            const ssize_t got =
                pread(fd, buffer.data() + done, buffer.size() - done, static_cast<off_t>(done));
            if (got <= 0) break;
            done += static_cast<std::size_t>(got);
        }
        taken.push_back(ms_between(from, Clock::now()));
    }
    std::printf("%.4f\n", median(taken));
    close(fd);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: timed_steps menu-compress|find|read-header DIR [TIMES]\n");
        return 2;
    }
    const std::string step = argv[1];
    const int times = argc > 3 ? std::atoi(argv[3]) : 25;
    if (step == "menu-compress") return menu_compress(argv[2]);
    if (step == "find") return find(argv[2], std::max(times, 1));
    if (step == "read-header") return read_header(argv[2], std::max(times, 1));
    std::fprintf(stderr, "timed_steps: unknown step %s\n", argv[1]);
    return 2;
}
