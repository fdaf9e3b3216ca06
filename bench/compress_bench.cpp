// Compress of a full base (65,535 messages, about 100 MB of bodies) beside copying and
// flushing the same two files; Find's worst case (no message fits) beside one sequential
// read of the header file. The base is made once in a temporary directory.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "messages/context.h"
#include "msgbase/compress_files.h"
#include "msgbase/file_holders.h"
#include "screen/scripted_platform.h"
#include "tools/find.h"

namespace {

namespace fs = std::filesystem;

constexpr unsigned message_count = 65535;
constexpr std::uint16_t body_length = 1530;  // 65,535 x 1,530: about 100 MB

/// The generated base and a working copy of it.
struct BenchBase {
    fs::path dir;
    fs::path original;
    fs::path work;
    BenchBase() {
        char pattern[] = "/tmp/papyron-bench-XXXXXX";
        dir = mkdtemp(pattern);
        original = dir / "original";
        work = dir / "work";
        fs::create_directories(original);
        fs::create_directories(work);
        write_original();
    }
    ~BenchBase() { fs::remove_all(dir); }

    void write_original() const {
        std::vector<std::uint8_t> headers, body(body_length, 'x');
        for (unsigned n = 1; n <= message_count; ++n) {
            MessageHeader h;
            h.number = static_cast<std::uint16_t>(n);
            h.body_offset = (n - 1) * body_length;
            h.body_length = body_length;
            h.flags = n % 12 == 0 ? MSG_DELETED : 0;
            set_header_text(h.to, "SYSOP");
            set_header_text(h.from, "JOHN DOE");
            set_header_text(h.re, "Subject " + std::to_string(n));
            const HeaderBytes bytes = encode_header(h);
            headers.insert(headers.end(), bytes.begin(), bytes.end());
        }
        write_file(original / "pcplus.hdr", headers);
        const int fd = open((original / "pcplus.msg").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        for (unsigned n = 0; n < message_count; ++n)
            if (write(fd, body.data(), body.size()) < 0) std::abort();
        close(fd);
    }
    static void write_file(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (write(fd, bytes.data(), bytes.size()) < 0) std::abort();
        close(fd);
    }
    void fresh_work_copy() const {
        for (const char* name : {"pcplus.hdr", "pcplus.msg"})
            fs::copy_file(original / name, work / name, fs::copy_options::overwrite_existing);
    }
};

const BenchBase& bench_base() {
    static const BenchBase base;
    return base;
}

void open_work_base(MessageBase& base) {
    locate_message_files(base, bench_base().work.c_str());
    std::string error;
    if (!open_message_base(base, error)) std::abort();
}

/// Compress of a fresh copy of the base through the given file calls, timed alone.
void compress_fresh_copies(benchmark::State& state, const CompressFileOps& ops) {
    const BenchBase& b = bench_base();
    for (auto _ : state) {
        state.PauseTiming();
        b.fresh_work_copy();
        MessageBase base;
        open_work_base(base);
        state.ResumeTiming();
        if (compress_files(base, ops).result != CompressResult::compressed) std::abort();
        close_message_base(base);
    }
}

void BM_Compress(benchmark::State& state) {
    compress_fresh_copies(state, system_compress_ops());
}

/// The system's calls without the looks for other programs that hold the files open.
struct NoHolderLookOps : CompressFileOps {
    std::vector<FileHolder> find_holders(const std::vector<HeldFile>&, bool) const override {
        return {};
    }
};

// Compress without those looks: what they cost is the difference to BM_Compress.
void BM_CompressWithoutHolderLooks(benchmark::State& state) {
    compress_fresh_copies(state, NoHolderLookOps{});
}

// What Compress is measured against: cp of both files, then sync of the copies.
void BM_CopyAndSync(benchmark::State& state) {
    const BenchBase& b = bench_base();
    const std::string command = "cp " + (b.original / "pcplus.hdr").string() + " " +
                                (b.original / "pcplus.msg").string() + " " + b.work.string() +
                                " && sync " + (b.work / "pcplus.hdr").string() + " " +
                                (b.work / "pcplus.msg").string();
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(b.work / "pcplus.hdr");
        fs::remove(b.work / "pcplus.msg");
        state.ResumeTiming();
        if (std::system(command.c_str()) != 0) std::abort();
    }
}

// The looks a Compress adds for a live board when nothing grows: one for programs that hold
// the files open (a walk over /proc) before the copy, and again after the renames.
void BM_LookForHolders(benchmark::State& state) {
    bench_base().fresh_work_copy();
    const std::vector<HeldFile> files = files_at(
        {(bench_base().work / "pcplus.hdr").string(), (bench_base().work / "pcplus.msg").string()});
    for (auto _ : state) benchmark::DoNotOptimize(other_holders(files));
}

void BM_FindNoMatch(benchmark::State& state) {
    bench_base().fresh_work_copy();
    ScriptedPlatform platform;
    Context ctx(platform);
    open_work_base(ctx.base);
    ctx.list.current_message = 1;
    set_header_text(ctx.find_pattern.to, "NOBODY");
    for (auto _ : state) benchmark::DoNotOptimize(search_messages(ctx, ctx.find_pattern));
    close_message_base(ctx.base);
}

// What Find is measured against: the header file read once from start to end.
void BM_ReadHeaderFile(benchmark::State& state) {
    bench_base().fresh_work_copy();
    const int fd = open((bench_base().work / "pcplus.hdr").c_str(), O_RDONLY);
    std::vector<std::uint8_t> buffer(std::size_t{message_count} * header_record_size);
    for (auto _ : state) {
        std::size_t done = 0;
        while (done < buffer.size()) {
            const ssize_t got =
                pread(fd, buffer.data() + done, buffer.size() - done, static_cast<off_t>(done));
            if (got <= 0) break;
            done += static_cast<std::size_t>(got);
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    close(fd);
}

}  // namespace

BENCHMARK(BM_Compress)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CompressWithoutHolderLooks)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CopyAndSync)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LookForHolders)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindNoMatch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadHeaderFile)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
