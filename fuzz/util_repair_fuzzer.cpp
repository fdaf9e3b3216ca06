// papyron-util repair on arbitrary message files: it mends the base or refuses with exit 3
// leaving every byte as it was; once mended, check finds no error and a second repair has
// nothing to mend; with --renumber it always mends.
//
// Input: two bytes of header file length, the header file, the text file.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/fuzz_scratch.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/fuzz_util_run.h"
#include "util/command.h"

namespace {

const std::string& scratch() {
    static const FuzzScratchDirectory directory("papyron-repair-fuzz");
    return directory.path();
}

/// Written as if long before: bytes at the end that no record points to are then a writer's
/// leftover, not a board's body whose record a repair would wait for.
void write_file(const std::string& name, const std::string& bytes) {
    const std::string path = scratch() + "/" + name;
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    std::filesystem::last_write_time(
        path, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
}

std::string read_file(const std::string& name) {
    std::ifstream in(scratch() + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Run {
    int status;
    std::string out, err;
};

Run run(std::vector<std::string> args) {
    args.insert(args.begin(), "papyron-util");
    args.insert(args.end(), {"-d", scratch(), "--wait", "0"});
    Run result{};
    result.status = run_util_with(args, result.out, result.err);
    return result;
}

int check_errors() {
    std::string out, err;
    return run_util_with({"papyron-util", "check", "--errors-only", "-d", scratch()}, out, err);
}

/// A mended base: no error, and nothing more to mend.
void expect_mended() {
    FUZZ_CHECK(check_errors() == 0);
    const std::string header = read_file("pcplus.hdr"), text = read_file("pcplus.msg");
    const Run again = run({"repair", "--yes"});
    FUZZ_CHECK(again.status == 0 && again.out.find("nothing to mend") != std::string::npos);
    FUZZ_CHECK(read_file("pcplus.hdr") == header && read_file("pcplus.msg") == text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto [headers, header_size, texts, text_size] = message_files_input(data, size);
    const std::string header(reinterpret_cast<const char*>(headers), header_size);
    const std::string text(reinterpret_cast<const char*>(texts), text_size);

    write_file("pcplus.hdr", header);
    write_file("pcplus.msg", text);
    const Run plain = run({"repair", "--yes"});
    FUZZ_CHECK(plain.status == 0 || plain.status == 3);
    if (plain.status == 0)
        expect_mended();
    else
        FUZZ_CHECK(read_file("pcplus.hdr") == header && read_file("pcplus.msg") == text);

    write_file("pcplus.hdr", header);
    write_file("pcplus.msg", text);
    FUZZ_CHECK(run({"repair", "--renumber", "--yes"}).status == 0);
    expect_mended();
    return 0;
}
