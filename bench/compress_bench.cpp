// Compress of a full base (65,535 messages, about 100 MB of bodies) beside copying and
// flushing the same two files, each from a flushed copy. The base is made once in a temporary
// directory. (Find beside one read of the header file is in bench/run_all.sh, timed_steps.)
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "msgbase/compress_files.h"
#include "msgbase/file_holders.h"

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
    /// A fresh copy, flushed to disk and read once, as a base sits on disk: a Compress of
    /// a copy still in the page cache would not pay for the freeing of the old files' blocks.
    void fresh_work_copy() const {
        std::vector<char> buffer(std::size_t{1} << 20);
        for (const char* name : {"pcplus.hdr", "pcplus.msg"}) {
            fs::copy_file(original / name, work / name, fs::copy_options::overwrite_existing);
            const int fd = open((work / name).c_str(), O_RDONLY);
            if (fd < 0 || fsync(fd) != 0) std::abort();
            while (read(fd, buffer.data(), buffer.size()) > 0) {
            }
            close(fd);
        }
    }
};

const BenchBase& bench_base() {
    static const BenchBase base;
    return base;
}

void open_work_base(MessageBase& base) {
    locate_message_files(base, bench_base().work.c_str());
    FileFailure error;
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

}  // namespace

BENCHMARK(BM_Compress)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CompressWithoutHolderLooks)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CopyAndSync)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LookForHolders)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
