// Start-up to the first presented frame, and the header reads of End, PgDn and Home, on
// generated bases of 0, 1,000 and 65,535 messages, side by side.
//
//   startup_bench [benchmark flags]
//
// The bases are made by make_base (beside this program) in PAPYRON_BENCH_BASES, or in a
// temporary directory when that is unset. Every read of the header file is counted by
// wrapping the C library's read calls, so the counters show what a key costs on disk.
#include <benchmark/benchmark.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "messages/context.h"
#include "messages/message_list.h"
#include "screen/scripted_platform.h"
#include "shell/startup.h"

namespace {

// The counter the wrapped read calls feed; benchmark-only, the program has no such state.
struct HeaderReads {
    int watched_fd = -1;
    long calls = 0;
    long bytes = 0;
    long seeks = 0;
};

HeaderReads& header_reads() {
    static HeaderReads counts;
    return counts;
}

void count_read(int fd, ssize_t result) {
    HeaderReads& counts = header_reads();
    if (fd != counts.watched_fd) return;
    ++counts.calls;
    if (result > 0) counts.bytes += result;
}

std::filesystem::path& program_dir() {
    static std::filesystem::path dir;
    return dir;
}

std::filesystem::path bases_dir() {
    static const std::filesystem::path dir = [] {
        if (const char* given = std::getenv("PAPYRON_BENCH_BASES"))
            return std::filesystem::path(given);
        char pattern[] = "/tmp/papyron-bench-XXXXXX";
        const char* made = mkdtemp(pattern);
        if (made == nullptr) throw std::runtime_error("no temporary directory");
        return std::filesystem::path(made);
    }();
    return dir;
}

// The directory of a base of n messages, generated once.
std::string base_of(long n) {
    const std::filesystem::path dir = bases_dir() / ("base-" + std::to_string(n));
    if (!std::filesystem::exists(dir / "pcplus.hdr")) {
        std::filesystem::create_directories(dir);
        const std::string command = (program_dir() / "make_base").string() + " " + dir.string() +
                                    " " + std::to_string(n) + " 1 >/dev/null";
        if (std::system(command.c_str()) != 0) throw std::runtime_error("make_base failed");
    }
    return dir.string();
}

// The first frame is the one shown when the program first waits for a key.
struct FirstFrame {};

void start(Context& ctx, const std::string& dir) {
    std::string error;
    if (!start_program(ctx, dir.c_str(), error)) throw std::runtime_error(error);
}

void BM_StartupToFirstFrame(benchmark::State& state) {
    const std::string dir = base_of(state.range(0));
    for (auto _ : state) {
        ScriptedPlatform platform;
        platform.on_keys_exhausted = []() -> KeyCode { throw FirstFrame{}; };
        Context ctx(platform);
        start(ctx, dir);
        try {
            ctx.console.wait_key();
        } catch (const FirstFrame&) {
        }
        benchmark::DoNotOptimize(platform.screen());
        close_message_base(ctx.base);
    }
    state.counters["messages"] = static_cast<double>(state.range(0));
}

// One list key on a started program: the time, and the header reads it made.
void measure_list_key(benchmark::State& state, KeyCode key, KeyCode before) {
    const std::string dir = base_of(state.range(0));
    ScriptedPlatform platform;
    Context ctx(platform);
    start(ctx, dir);
    MessageList list{ctx.console, ctx.base, ctx.list, ctx.colors};
    HeaderReads& counts = header_reads();
    counts = HeaderReads{ctx.base.header_file};
    for (auto _ : state) {
        state.PauseTiming();
        draw_page(list, 1);
        ctx.list.current_message = ctx.base.message_count > 0 ? 1 : 0;
        recompute_current_row(ctx.list);
        if (before != 0) handle_list_key(list, before);
        const HeaderReads at_start = counts;
        state.ResumeTiming();
        handle_list_key(list, key);
        state.PauseTiming();
        // Only the key's own reads count, not the set-up's.
        state.counters["reads"] = static_cast<double>(counts.calls - at_start.calls);
        state.counters["bytes"] = static_cast<double>(counts.bytes - at_start.bytes);
        state.counters["seeks"] = static_cast<double>(counts.seeks - at_start.seeks);
        state.ResumeTiming();
    }
    counts.watched_fd = -1;
    close_message_base(ctx.base);
    state.counters["messages"] = static_cast<double>(state.range(0));
    state.counters["records"] = state.counters["bytes"] / 128.0;
}

void BM_End(benchmark::State& state) {
    measure_list_key(state, key::end, 0);
}
void BM_PgDn(benchmark::State& state) {
    measure_list_key(state, key::pgdn, 0);
}
void BM_Home(benchmark::State& state) {
    measure_list_key(state, key::home, key::end);
}

BENCHMARK(BM_StartupToFirstFrame)->Arg(0)->Arg(1000)->Arg(65535)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_End)->Arg(0)->Arg(1000)->Arg(65535)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PgDn)->Arg(0)->Arg(1000)->Arg(65535)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Home)->Arg(0)->Arg(1000)->Arg(65535)->Unit(benchmark::kMicrosecond);

}  // namespace

// The C library's read calls, counted when they go to the header file being watched.
extern "C" ssize_t pread(int fd, void* data, size_t size, off_t offset) {
    const auto result = static_cast<ssize_t>(syscall(SYS_pread64, fd, data, size, offset));
    count_read(fd, result);
    return result;
}
extern "C" ssize_t pread64(int fd, void* data, size_t size, off_t offset) {
    return pread(fd, data, size, offset);
}
extern "C" ssize_t read(int fd, void* data, size_t size) {
    const auto result = static_cast<ssize_t>(syscall(SYS_read, fd, data, size));
    count_read(fd, result);
    return result;
}
extern "C" off_t lseek(int fd, off_t offset, int whence) {
    const auto result = static_cast<off_t>(syscall(SYS_lseek, fd, offset, whence));
    if (fd == header_reads().watched_fd) ++header_reads().seeks;
    return result;
}

int main(int argc, char** argv) {
    program_dir() = std::filesystem::absolute(argv[0]).parent_path();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
