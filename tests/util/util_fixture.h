#pragma once
// The small base papyron-util's tests share: a few messages with the awkward bytes a base
// from elsewhere can hold, and the last body cut short by the end of the text file.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/temp_base.h"
#include "support/util_run.h"

inline std::string bytes_of(const char* text, std::size_t size) {
    return std::string(text, size);
}

/// 1: a plain message; 2: To without a NUL (see write_awkward_base), control bytes in From, bytes
/// behind Re's NUL, a 68-character line stored without its CR and a line that begins "From "; 3:
/// private and deleted, an upper-half letter in Re (0x82, e acute); 4: its body runs 10 bytes past
/// the end.
inline std::vector<TestMessage> awkward_messages() {
    return {
        {.to = "ALL",
         .from = "John Smith",
         .re = "Modem help",
         .body = "Hello there\r\rsecond paragraph"},
        {.to = std::string(30, 'T'),
         .from = "A\x01\x1b[2J",
         .re = bytes_of("Hi\0junk", 7),
         .body = std::string(68, 'A') + "BBB\rFrom the board\r>From quoted\x07"},
        {.to = "SYSOP",
         .from = "MARY",
         .re = "Caf\x82 night",
         .body = "x",
         .flags = MSG_PRIVATE | MSG_DELETED,
         .date = "12/31/99",
         .time = "23:59:59"},
        {.to = "Bob",
         .from = "SYSOP",
         .re = "Cut short",
         .body = "The end is missing",
         .date = "01/15/02"},
    };
}

/// Writes the awkward base: message 2's To fills its 31 bytes, its bytes 126-127 hold 0xAB 0xCD,
/// and the text file loses the last 10 bytes of message 4's body.
inline void write_awkward_base(TempBase& temp) {
    temp.write(awkward_messages());
    std::string headers = temp.bytes(header_file_name);
    headers[header_record_size + header_field::to_at + 30] = 'T';
    headers[header_record_size + header_field::unused_at] = '\xAB';
    headers[header_record_size + header_field::unused_at + 1] = '\xCD';
    temp.write_file(header_file_name, headers);
    std::string text = temp.bytes(text_file_name);
    temp.write_file(text_file_name, text.substr(0, text.size() - 10));
}

inline nlohmann::json json_of(const UtilRun& run) {
    EXPECT_FALSE(run.out.empty()) << run.err;
    return nlohmann::json::parse(run.out);
}
