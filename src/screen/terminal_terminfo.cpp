#include "screen/terminal_terminfo.h"

#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>
#include <ncursesw/term.h>
#include <unistd.h>

const char* capability(const char* name) {
    const char* value = tigetstr(const_cast<char*>(name));
    return value == nullptr || value == reinterpret_cast<const char*>(-1) ? nullptr : value;
}

std::vector<DescribedKey> described_key_sequences() {
    std::vector<DescribedKey> described;
    for (const CapabilityKey& entry : capability_keys())
        if (const char* bytes = capability(entry.name)) described.push_back({bytes, entry.key});
    return described;
}

std::vector<DescribedKey> described_key_sequences(const char* terminal_type) {
    TERMINAL* const current = cur_term;
    use_extended_names(TRUE);
    int status = 0;
    // The description becomes the current one for a moment; the program's is put back.
    if (setupterm(terminal_type, STDOUT_FILENO, &status) != OK) {
        set_curterm(current);
        return {};
    }
    std::vector<DescribedKey> described = described_key_sequences();
    del_curterm(set_curterm(current));
    return described;
}
