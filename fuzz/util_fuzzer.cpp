// papyron-util's reading commands on arbitrary message files: every command finishes with a
// status it documents, its JSON parses, the export's records and bodies are the files' own
// bytes, and nothing reads or writes outside its buffers.
//
// Input: two bytes of header file length, the header file, the text file.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "fuzz/fuzz_scratch.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/fuzz_util_run.h"
#include "util/base64.h"
#include "util/command.h"

namespace {

// The directory is made on the first call and lives in a function static, so one serves all inputs
// of the run and its destructor removes it at normal exit.
const std::string& scratch_directory() {
    static const FuzzScratchDirectory directory("papyron-util-fuzz");
    return directory.path();
}

// Truncation matters because the same two paths are reused for each input: a shorter file must not
// keep the tail of a longer one before it. The temporary stream is destroyed at the end of the
// statement, which flushes and closes the file before a command opens it.
void write_file(const std::string& path, const std::uint8_t* data, std::size_t size) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

struct Run {
    int status;
    std::string out, err;
};

// Takes args by value because it adds the program's name in front, as argv[0], and the directory
// option behind. Status 1 passes as well as 0, but any text in err stops the run.
Run run(std::vector<std::string> args) {
    args.insert(args.begin(), "papyron-util");
    args.insert(args.end(), {"-d", scratch_directory()});
    Run result{};
    result.status = run_util_with(args, result.out, result.err);
    FUZZ_CHECK(result.status == 0 || result.status == 1);
    FUZZ_CHECK(result.err.empty());
    return result;
}

// With exceptions turned off, a syntax error comes back as a discarded value, so it fails the
// check here instead of leaving as an exception.
nlohmann::json parsed(const Run& r) {
    auto doc = nlohmann::json::parse(r.out, nullptr, false);
    FUZZ_CHECK(!doc.is_discarded());
    return doc;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto [headers, header_size, texts, text_size] = message_files_input(data, size);
    const std::string& dir = scratch_directory();
    write_file(dir + "/pcplus.hdr", headers, header_size);
    write_file(dir + "/pcplus.msg", texts, text_size);

    // The first entry spells out its type so that the bare braces after it can be deduced.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"check", "--json"},
                                                 {"stats", "--json"},
                                                 {"list", "--json", "--sort", "date"},
                                                 {"search", "--json", "the"},
                                                 {"search", "--json", "--regex", "a.?c|^x"},
                                                 {"search", "--json", "--regex", "(the|abc) [0-9]"},
                                                 {"list"},
                                                 {"check"},
                                                 {"stats"},
                                                 {"export"},
                                                 {"export", "--format", "mbox"},
                                                 {"export", "--json", "--with-text"}}) {
        const Run r = run(args);
        if (std::find(args.begin(), args.end(), "--json") != args.end()) parsed(r);
    }

    // The export holds every whole record and every body byte the file has.
    const auto doc = parsed(run({"export", "--json"}));
    std::string records;
    for (const auto& message : doc["messages"]) {
        const auto record = from_base64(message["record"].get<std::string>());
        const auto body = from_base64(message["body"].get<std::string>());
        FUZZ_CHECK(record && record->size() == header_record_size && body);
        const std::size_t offset = message["body_offset"], length = message["body_length"];
        // The bytes of the body that lie inside the text file: with offset 90, length 20 and
        // text_size 100, held is 10. Testing offset first keeps the unsigned subtraction from
        // wrapping.
        const std::size_t held = offset < text_size ? std::min(length, text_size - offset) : 0;
        FUZZ_CHECK(body->size() == held);
        FUZZ_CHECK(held == 0 || std::memcmp(body->data(), texts + offset, held) == 0);
        records += *record;
    }
    // The division drops a partial record at the end: a 300-byte header file with 128-byte records
    // gives 2 records, so whole is 256.
    const std::size_t whole =
        std::min(header_size / header_record_size, std::size_t{65535}) * header_record_size;
    // The records were joined in export order, so this one comparison also catches a missing,
    // repeated or misplaced record.
    FUZZ_CHECK(records.size() == whole && std::memcmp(records.data(), headers, whole) == 0);
    const unsigned count = doc["message_count"];
    if (count > 0) {
        // A position named twice is shown once.
        const Run shown = run({"show", "--json", "1", std::to_string(count)});
        FUZZ_CHECK(parsed(shown)["messages"].size() == (count == 1 ? 1u : 2u));
    }
    return 0;
}
