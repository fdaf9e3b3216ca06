#pragma once
// The text of one list row, for the tests and the fuzzer that check it.
#include <cstdint>

/// The 76-cell text of a list row for a header record.
void format_list_row(const std::uint8_t* record, char* row_text /* 77 bytes */);
