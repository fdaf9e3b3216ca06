#pragma once
// What the fuzz targets that run papyron-util share: their input taken apart into the two
// message files, and one run of the program in-process.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "util/command.h"

/// The input's two bytes of header file length, the header file, then the text file.
struct MessageFilesInput {
    const std::uint8_t* headers;
    std::size_t header_size;
    const std::uint8_t* texts;
    std::size_t text_size;
};

inline MessageFilesInput message_files_input(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    MessageFilesInput files{};
    files.headers = input.take(input.u16(), files.header_size);
    files.texts = input.rest(files.text_size);
    return files;
}

/// papyron-util run with args (the program's name first): its exit status, its output in
/// out_text (whole once this returns) and its messages in err.
inline int run_util_with(const std::vector<std::string>& args, std::string& out_text,
                         std::string& err) {
    std::vector<const char*> argv;
    for (const auto& arg : args) argv.push_back(arg.c_str());
    Output out(out_text);
    return run_util(static_cast<int>(argv.size()), argv.data(), out, err, nullptr);
}
