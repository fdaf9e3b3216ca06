/*
 * Reads terminfo descriptions through ncurses, to choose a terminal type with enough colours and
 * to collect the byte sequences of the program's keys. Lookups go to the library's current
 * description, so the functions that load another type by name keep cur_term first and set it
 * again before returning.
 */
#include "screen/terminal_terminfo.h"

#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>
#include <ncursesw/term.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

// The colours a terminal type's description gives, -1 when it is unknown.
int described_colours(const std::string& type) {
    TERMINAL* const current = cur_term;
    int status = 0;
    int colours = -1;
    if (setupterm(type.c_str(), STDOUT_FILENO, &status) == OK) {
        colours = tigetnum(const_cast<char*>("colors"));
        // set_curterm returns the description it replaces, so this frees the one just loaded and
        // leaves the earlier one current.
        del_curterm(set_curterm(current));
    } else {
        set_curterm(current);
    }
    return colours;
}

bool set(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
}

bool has_more_colours_than_described() {
    const char* colour_term = std::getenv("COLORTERM");
    const bool direct = colour_term != nullptr && (std::strcmp(colour_term, "truecolor") == 0 ||
                                                   std::strcmp(colour_term, "24bit") == 0);
    return direct || set("XTERM_VERSION");
}

}  // namespace

std::string terminal_type_for_colours() {
    const char* term = std::getenv("TERM");
    if (term == nullptr || term[0] == '\0') return {};
    const std::string type = term;
    if (!has_more_colours_than_described() || described_colours(type) >= 256) return type;
    // For TERM=xterm with COLORTERM=truecolor and 8 described colours, xterm-256color is tried; a
    // candidate whose description is unknown gives -1 and is passed over.
    for (const std::string& richer :
         {type + "-256color", std::string(set("XTERM_VERSION") ? "xterm-256color" : "")})
        if (!richer.empty() && described_colours(richer) >= 256) return richer;
    return type;
}

const char* capability(const char* name) {
    const char* value = tigetstr(const_cast<char*>(name));
    // tigetstr gives null for an absent capability and -1 for a name that is no string capability.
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
    // Extended names are kept or dropped while a description loads, so this comes before
    // setupterm.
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
