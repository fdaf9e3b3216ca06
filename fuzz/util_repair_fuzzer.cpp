// papyron-util repair on arbitrary message files: it mends the base or refuses with exit 3
// leaving every byte as it was; once mended, check finds no error and a second repair has
// nothing to mend; with --renumber it always mends.
//
// Input: two bytes of header file length, the header file, the text file.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/fuzz_scratch.h"
#include "fuzz/fuzz_support.h"
#include "util/command.h"

namespace {

const std::string& scratch() {
    static const FuzzScratchDirectory directory("papyron-repair-fuzz");
    return directory.path();
}

void write_file(const std::string& name, const std::string& bytes) {
    std::ofstream(scratch() + "/" + name, std::ios::binary | std::ios::trunc) << bytes;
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
    std::vector<const char*> argv;
    for (const auto& arg : args) argv.push_back(arg.c_str());
    Run result{};
    {
        Output out(result.out);
        result.status = run_util(static_cast<int>(argv.size()), argv.data(), out, result.err, nullptr);
    }
    return result;
}

int check_errors() {
    std::vector<std::string> args = {"papyron-util", "check", "--errors-only", "-d", scratch()};
    std::vector<const char*> argv;
    for (const auto& arg : args) argv.push_back(arg.c_str());
    std::string out_text, err;
    Output out(out_text);
    return run_util(static_cast<int>(argv.size()), argv.data(), out, err, nullptr);
}

/// A mended base: no error, and nothing more to mend.
void expect_mended() {
    FUZZ_CHECK(check_errors() == 0);
    const std::string header = read_file("pcplus.hdr"), text = read_file("pcplus.msg");
    const Run again = run({"repair"});
    FUZZ_CHECK(again.status == 0 && again.out.find("nothing to mend") != std::string::npos);
    FUZZ_CHECK(read_file("pcplus.hdr") == header && read_file("pcplus.msg") == text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    std::size_t header_size = 0, text_size = 0;
    const std::uint8_t* headers = input.take(input.u16(), header_size);
    const std::uint8_t* texts = input.rest(text_size);
    const std::string header(reinterpret_cast<const char*>(headers), header_size);
    const std::string text(reinterpret_cast<const char*>(texts), text_size);

    write_file("pcplus.hdr", header);
    write_file("pcplus.msg", text);
    const Run plain = run({"repair"});
    FUZZ_CHECK(plain.status == 0 || plain.status == 3);
    if (plain.status == 0)
        expect_mended();
    else
        FUZZ_CHECK(read_file("pcplus.hdr") == header && read_file("pcplus.msg") == text);

    write_file("pcplus.hdr", header);
    write_file("pcplus.msg", text);
    FUZZ_CHECK(run({"repair", "--renumber"}).status == 0);
    expect_mended();
    return 0;
}
