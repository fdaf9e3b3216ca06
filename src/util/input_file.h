#pragma once
// A file named on the command line (or standard input for "-") read whole.
#include <cstddef>
#include <string>

/// The bytes of file, or of standard input for "-"; a UtilError (3) when it cannot be
/// read, and a UtilError (2) naming what_fits when it is longer than limit.
std::string read_input_file(const std::string& file, std::size_t limit, const char* what_fits);
