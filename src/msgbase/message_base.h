#pragma once
// The two message files: where they are, the open handles and the message count.
#include <cstdint>
#include <string>

struct MessageBase {
    std::string header_path;
    std::string text_path;
    std::string directory_prefix;  // ends in '/', or empty for the current directory
    int header_file = -1;          // file descriptors, open read-write
    int text_file = -1;
    std::uint16_t message_count = 0;
};
