// pty_drive: runs the real papyron in a pseudo-terminal of 80 x 25 (TERM=xterm-256color) on a
// message base, for the benchmarks.
//
//   pty_drive startup PAPYRON DIR   start, wait for the first frame, press Q, wait for the end;
//                                   prints the time to the first frame, the whole run and the
//                                   program's peak memory (ru_maxrss)
//   pty_drive bytes PAPYRON DIR     presses the keys of a few everyday steps and prints, for
//                                   each, the bytes written to the terminal against the cells
//                                   that changed (the same keys on the scripted platform)
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "messages/context.h"
#include "screen/cp437.h"
#include "screen/scripted_platform.h"
#include "screen/terminal_colors.h"
#include "shell/menu_loop.h"
#include "shell/startup.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The last text the first frame draws: the end of the title line on row 25.
constexpr std::string_view first_frame_marker = "sysop";

// --- the program in a pseudo-terminal ---

class PtyProgram {
  public:
    PtyProgram(const char* program_path, const char* dir) {
        // The child changes directory: a relative program path would no longer hold.
        char* resolved = realpath(program_path, nullptr);
        if (resolved == nullptr)
            throw std::runtime_error(std::string("no program ") + program_path);
        const std::string program = resolved;
        std::free(resolved);
        winsize size{};
        size.ws_col = screen_columns;
        size.ws_row = screen_rows;
        pid_ = forkpty(&master_, nullptr, nullptr, &size);
        if (pid_ < 0) throw std::runtime_error("forkpty failed");
        if (pid_ == 0) {
            // The base is both the current directory and PCPLUS: found the same way either way.
            if (chdir(dir) != 0) _exit(126);
            setenv("PCPLUS", dir, 1);
            setenv("TERM", "xterm-256color", 1);
            unsetenv("NO_COLOR");
            execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~PtyProgram() {
        if (pid_ > 0 && !ended_) {
            kill(pid_, SIGTERM);
            wait_end();
        }
        if (master_ >= 0) close(master_);
    }

    void send(std::string_view bytes) {
        if (write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            throw std::runtime_error("write to the terminal failed");
    }

    /// Reads what the program writes until the marker has come, or until it has been quiet for
    /// quiet_ms (marker empty). Returns the bytes read; false in ok when the program ended.
    std::string read_until(std::string_view marker, int quiet_ms, bool& ok) {
        std::string out;
        ok = true;
        for (;;) {
            pollfd fd{master_, POLLIN, 0};
            const int ready = poll(&fd, 1, marker.empty() ? quiet_ms : 5000);
            if (ready == 0) {
                if (marker.empty()) return out;
                throw std::runtime_error("no first frame within 5 s");
            }
            char buffer[65536];
            const ssize_t n = read(master_, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                if (!marker.empty())
                    throw std::runtime_error("the program ended before its first frame");
                ok = false;
                return out;
            }
            out.append(buffer, static_cast<std::size_t>(n));
            if (!marker.empty() && out.find(marker) != std::string::npos) return out;
        }
    }

    /// Reads until the program closes the terminal, then waits for it; its resource use.
    rusage drain_and_wait() {
        bool ok = true;
        while (ok) read_until({}, 5000, ok);
        return wait_end();
    }

  private:
    rusage wait_end() {
        rusage usage{};
        int status = 0;
        while (wait4(pid_, &status, 0, &usage) < 0 && errno == EINTR) {
        }
        ended_ = true;
        return usage;
    }

    int master_ = -1;
    pid_t pid_ = -1;
    bool ended_ = false;
};

int run_startup(const char* program, const char* dir) {
    const Clock::time_point start = Clock::now();
    PtyProgram papyron(program, dir);
    bool ok = true;
    papyron.read_until(first_frame_marker, 0, ok);
    const double first_frame = ms_since(start);
    papyron.send("q");
    const rusage usage = papyron.drain_and_wait();
    std::printf("first_frame_ms %.2f  total_ms %.2f  maxrss_kib %ld\n", first_frame,
                ms_since(start), usage.ru_maxrss);
    return 0;
}

// --- the steps of the bytes figure ---

struct Step {
    const char* name;      // empty: a step that only gets to the next measured one
    const char* bytes;     // what the terminal sends for the key
    KeyCode key;           // the key the program reads
    int repeat;            // how many times the key is pressed
    bool opens_something;  // the step must change the screen, or its operation is missing
};

// From the first frame: the list keys, View, and a typed character in Reply's editor. The
// bar starts on the list's first row; 17 more Downs bring it to the last.
constexpr Step steps[] = {
    {"Down within a page", "\033OB", key::down, 1, true},
    {"", "\033OB", key::down, list_page_rows - 2, true},
    {"Down that scrolls", "\033OB", key::down, 1, true},
    {"PgDn", "\033[6~", key::pgdn, 1, true},
    {"Open View", "v", 'V', 1, true},
    {"Close View", "\033", key::esc, 1, true},
    {"", "r", 'R', 1, true},
    {"One typed character in the editor", "x", 'x', 1, true},
};
constexpr std::size_t step_count = sizeof steps / sizeof steps[0];

struct Frames {
    std::vector<ScreenCells> screens;    // before each key is read, then the last one
    std::vector<int> beeps;              // the beeps counted by then
    std::vector<std::size_t> first_key;  // each step's first key; then the key count
};

struct SessionEnd {};

// The same keys on the scripted platform: the screen presented before every key.
Frames scripted_frames(const char* dir) {
    ScriptedPlatform platform;
    Context ctx(platform);
    std::string error;
    if (!start_program(ctx, dir, error)) throw std::runtime_error(error);
    Frames frames;
    for (const Step& step : steps) {
        frames.first_key.push_back(platform.keys_left());
        for (int i = 0; i < step.repeat; ++i) platform.push_key(step.key);
    }
    frames.first_key.push_back(platform.keys_left());
    auto capture = [&] {
        frames.screens.push_back(platform.screen());
        frames.beeps.push_back(platform.beeps());
    };
    platform.on_key = [&](KeyCode) { capture(); };
    platform.on_keys_exhausted = [&]() -> KeyCode {
        capture();
        throw SessionEnd{};
    };
    try {
        run_menu_loop(ctx);
    } catch (const SessionEnd&) {
    }
    close_message_base(ctx.base);
    return frames;
}

// --- the bytes a terminal needs at the least ---

std::size_t utf8_length(char32_t c) {
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

std::size_t digits(int n) {
    return std::to_string(n).size();
}

// Addressing and painting the changed cells: a cursor address ("ESC [ row ; col H") for each
// run of changed cells on a row, a colour change ("ESC [ 38;5;f ; 48;5;b m") wherever the
// attribute differs from the cell before, and each glyph in UTF-8.
std::size_t needed_bytes(const ScreenCells& before, const ScreenCells& after, int& changed) {
    std::size_t bytes = 0;
    changed = 0;
    int last_attr = -1;
    for (int row = 0; row < screen_rows; ++row) {
        bool in_run = false;
        for (int column = 0; column < screen_columns; ++column) {
            const int i = row * screen_columns + column;
            if (before[i] == after[i]) {
                in_run = false;
                continue;
            }
            ++changed;
            if (!in_run) bytes += 4 + digits(row + 1) + digits(column + 1);
            in_run = true;
            if (after[i].attr != last_attr) {
                last_attr = after[i].attr;
                bytes += 14 + digits(xterm256_color(last_attr & 0x0F)) +
                         digits(xterm256_color((last_attr >> 4) & 0x07));
            }
            bytes += utf8_length(cp437_glyph(after[i].ch));
        }
    }
    return bytes;
}

// The bytes as C escapes, for reading what the terminal was sent.
std::string escaped(std::string_view bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02X", c);
            out += code;
        }
    }
    return out;
}

int run_bytes(const char* program, const char* dir) {
    // PTY_DRIVE_DUMP=1 also prints each measured step's bytes on standard error.
    const bool dump = std::getenv("PTY_DRIVE_DUMP") != nullptr;
    const Frames frames = scripted_frames(dir);
    PtyProgram papyron(program, dir);
    bool ok = true;
    const std::string first = papyron.read_until(first_frame_marker, 0, ok);
    papyron.read_until({}, 150, ok);
    std::printf("| Step | Cells changed | Bytes written | Bytes needed | Written / needed |\n");
    std::printf("|---|---|---|---|---|\n");
    bool missing = false;
    for (std::size_t s = 0; s < step_count && ok; ++s) {
        const Step& step = steps[s];
        const std::size_t from = frames.first_key[s], to = frames.first_key[s + 1];
        if (to >= frames.screens.size()) break;
        const ScreenCells& before = frames.screens[from];
        const ScreenCells& after = frames.screens[to];
        // An operation not built yet only beeps.
        if (step.opens_something && (before == after || frames.beeps[to] != frames.beeps[from]))
            missing = true;
        if (missing) {
            if (step.name[0] != '\0') std::printf("| %s | not available yet | | | |\n", step.name);
            continue;
        }
        for (int i = 0; i < step.repeat; ++i) papyron.send(step.bytes);
        // Esc alone waits for the terminal library's escape delay before it acts.
        const std::string written = papyron.read_until({}, 200, ok);
        if (step.name[0] == '\0') continue;
        if (dump) std::fprintf(stderr, "%s: %s\n", step.name, escaped(written).c_str());
        int changed = 0;
        const std::size_t needed = needed_bytes(before, after, changed);
        std::printf(
            "| %s | %d | %zu | %zu | %.2f |\n", step.name, changed, written.size(), needed,
            needed ? static_cast<double>(written.size()) / static_cast<double>(needed) : 0.0);
    }
    std::printf("\nFirst frame: %zu bytes for %d cells.\n", first.size(),
                screen_columns * screen_rows);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: pty_drive startup|bytes PAPYRON DIR\n");
        return 2;
    }
    try {
        const std::string_view mode = argv[1];
        if (mode == "startup") return run_startup(argv[2], argv[3]);
        if (mode == "bytes") return run_bytes(argv[2], argv[3]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pty_drive: %s\n", e.what());
        return 1;
    }
    std::fprintf(stderr, "pty_drive: unknown mode %s\n", argv[1]);
    return 2;
}
