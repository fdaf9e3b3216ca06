#pragma once
// The small bases on which the tests of restore and repair beside a board run them.
#include <string>
#include <vector>

#include "support/temp_base.h"

/// A one-message base and an open backup of two others; the texts the restore leaves.
inline std::vector<std::string> write_base_to_restore(TempBase& base, TempBase& backup) {
    base.write({{.body = "Now\r"}});
    backup.write({{.body = "Backed up\r"}, {.body = "Also backed up\r"}});
    backup.open();
    return {"Backed up\r", "Also backed up\r"};
}

/// Two messages with bytes no record points to behind them; the texts the repair leaves.
inline std::vector<std::string> write_base_to_repair(TempBase& base) {
    base.write({{.body = "One\r"}, {.body = "Two\r"}});
    base.write_file(text_file_name, base.bytes(text_file_name) + "stray");
    return {"One\r", "Two\r"};
}
