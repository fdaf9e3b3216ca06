// The only file that talks to the terminal library.
#include "screen/terminal_platform.h"

#define NCURSES_WIDECHAR 1
#include <linux/kd.h>
#include <ncursesw/curses.h>
#include <ncursesw/term.h>
#undef bell  // terminfo capability macros that clash with the platform's names
#undef tone
#include <langinfo.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string>

#include "screen/cp437.h"
#include "screen/terminal_colors.h"

namespace {

// --- keys ------------------------------------------------------------------------------------

// F12 never leaves this layer: it flips the emulated Scroll Lock.
constexpr KeyCode scroll_lock_toggle = 390;  // the PC's F12
constexpr KeyCode ctrl_at = 259;             // Ctrl-2 / Ctrl-Space: the PC's NUL key
constexpr KeyCode ctrl_up = 397;
constexpr KeyCode ctrl_down = 401;
constexpr KeyCode ctrl_ins = 402;
constexpr KeyCode ctrl_del = 403;
// Sequences we bind ourselves come back as this plus their KeyCode.
constexpr int own_key_base = 0x4000;

struct NamedKey {
    int code;
    KeyCode key;
};

// ncurses' own key codes.
constexpr NamedKey curses_keys[] = {
    {KEY_HOME, key::home},
    {KEY_UP, key::up},
    {KEY_PPAGE, key::pgup},
    {KEY_LEFT, key::left},
    {KEY_B2, 332},
    {KEY_RIGHT, key::right},
    {KEY_END, key::end},
    {KEY_DOWN, key::down},
    {KEY_NPAGE, key::pgdn},
    {KEY_IC, key::ins},
    {KEY_DC, key::del},
    {KEY_BTAB, key::shift_tab},
    {KEY_BACKSPACE, key::backspace},
    {KEY_ENTER, key::enter},
    // The keypad's corners, and what vt220-style entries call Home and End.
    {KEY_A1, key::home},
    {KEY_A3, key::pgup},
    {KEY_C1, key::end},
    {KEY_C3, key::pgdn},
    {KEY_FIND, key::home},
    {KEY_SELECT, key::end},
    // Shifted cursor keys are the plain keys on the PC.
    {KEY_SHOME, key::home},
    {KEY_SEND, key::end},
    {KEY_SLEFT, key::left},
    {KEY_SRIGHT, key::right},
    {KEY_SR, key::up},
    {KEY_SF, key::down},
    {KEY_SPREVIOUS, key::pgup},
    {KEY_SNEXT, key::pgdn},
    {KEY_SIC, key::ins},
    {KEY_SDC, key::del},
};

// ncurses' function keys F1-F60 (13-24 shifted, 25-36 with Ctrl, 49-60 with Alt, as xterm
// numbers them) in runs onto the PC's codes.
struct FunctionKeyRun {
    int first;  // ncurses F number
    int count;
    KeyCode first_key;
};
constexpr FunctionKeyRun function_key_runs[] = {
    {1, 10, key::f1},  // F1-F10
    {11, 2, 389},      // F11, F12
    {13, 10, 340},     // Shift-F1 to Shift-F10
    {25, 10, 350},     // Ctrl-F1 to Ctrl-F10
    {49, 10, 360},     // Alt-F1 to Alt-F10
};

struct NamedCapability {
    const char* name;
    KeyCode key;
};

// Modified keys in terminfo's extended capabilities; ncurses gives them codes at run time.
constexpr NamedCapability extended_keys[] = {
    {"kHOM5", key::ctrl_home},
    {"kEND5", key::ctrl_end},
    {"kPRV5", key::ctrl_pgup},
    {"kNXT5", key::ctrl_pgdn},
    {"kLFT5", key::ctrl_left},
    {"kRIT5", key::ctrl_right},
    {"kUP5", ctrl_up},
    {"kDN5", ctrl_down},
    {"kIC5", ctrl_ins},
    {"kDC5", ctrl_del},
    // The Alt forms stand in for the Ctrl keys (see alternative_keys below).
    {"kHOM3", key::ctrl_home},
    {"kEND3", key::ctrl_end},
    {"kPRV3", key::ctrl_pgup},
    {"kNXT3", key::ctrl_pgdn},
    {"kLFT3", key::ctrl_left},
    {"kRIT3", key::ctrl_right},
};

struct KeySequence {
    const char* bytes;
    KeyCode key;
};

// What xterm-style terminals, multiplexers, rxvt and the Linux console send, bound where the
// terminal's description lacks them (a multiplexer's Home under TERM=xterm-256color, every
// Ctrl key under TERM=screen).
constexpr KeySequence terminal_sequences[] = {
    {"\033[1~", key::home},
    {"\033[7~", key::home},
    {"\033[H", key::home},
    {"\033OH", key::home},
    {"\033[4~", key::end},
    {"\033[8~", key::end},
    {"\033[F", key::end},
    {"\033OF", key::end},
    {"\033[A", key::up},
    {"\033OA", key::up},
    {"\033[B", key::down},
    {"\033OB", key::down},
    {"\033[C", key::right},
    {"\033OC", key::right},
    {"\033[D", key::left},
    {"\033OD", key::left},
    {"\033[2~", key::ins},
    {"\033[3~", key::del},
    {"\033[5~", key::pgup},
    {"\033[6~", key::pgdn},
    {"\033[Z", key::shift_tab},
    {"\033OP", key::f1},
    {"\033OQ", key::f2},
    {"\033OR", key::f3},
    {"\033OS", key::f4},
    {"\033[11~", key::f1},
    {"\033[12~", key::f2},
    {"\033[13~", key::f3},
    {"\033[14~", key::f4},
    {"\033[[A", key::f1},
    {"\033[[B", key::f2},
    {"\033[[C", key::f3},
    {"\033[[D", key::f4},
    {"\033[[E", 319},
    {"\033[15~", 319},
    {"\033[17~", 320},
    {"\033[18~", 321},
    {"\033[19~", 322},
    {"\033[20~", 323},
    {"\033[21~", key::f10},
    {"\033[23~", 389},
    {"\033[24~", scroll_lock_toggle},
    // xterm's modifier forms (parameter 5 is Ctrl) and rxvt's.
    {"\033[1;5H", key::ctrl_home},
    {"\033[1;5F", key::ctrl_end},
    {"\033[5;5~", key::ctrl_pgup},
    {"\033[6;5~", key::ctrl_pgdn},
    {"\033[1;5D", key::ctrl_left},
    {"\033[1;5C", key::ctrl_right},
    {"\033[1;5A", ctrl_up},
    {"\033[1;5B", ctrl_down},
    {"\033[7^", key::ctrl_home},
    {"\033[8^", key::ctrl_end},
    {"\033[5^", key::ctrl_pgup},
    {"\033[6^", key::ctrl_pgdn},
    {"\033Od", key::ctrl_left},
    {"\033Oc", key::ctrl_right},
};

// Keys that terminals keep for themselves, and the one alternative each that they deliver:
//
//   Key          taken by                               alternative
//   F1 .. F10    help and menu of VTE-based terminals   Alt-1 .. Alt-9, Alt-0
//   Ctrl-PgUp    tab switching                          Alt-PgUp
//   Ctrl-PgDn    tab switching                          Alt-PgDn
//   Ctrl-Home    the Linux console (sends plain Home)   Alt-Home
//   Ctrl-End     the Linux console (sends plain End)    Alt-End
//   Ctrl-Left    the Linux console (sends plain Left)   Alt-B (Alt-Left elsewhere; the
//   Ctrl-Right   the Linux console (sends plain Right)  Alt-F  console switches with it)
//
// Alt comes as xterm's modifier 3 or as ESC before the key (the Linux console, "meta sends
// escape"). Scroll Lock, which no terminal reports, is F12 everywhere.
constexpr KeySequence alternative_keys[] = {
    {"\0331", key::f1},
    {"\0332", key::f2},
    {"\0333", key::f3},
    {"\0334", key::f4},
    {"\0335", 319},
    {"\0336", 320},
    {"\0337", 321},
    {"\0338", 322},
    {"\0339", 323},
    {"\0330", key::f10},
    {"\033[5;3~", key::ctrl_pgup},
    {"\033\033[5~", key::ctrl_pgup},
    {"\033[6;3~", key::ctrl_pgdn},
    {"\033\033[6~", key::ctrl_pgdn},
    {"\033[1;3H", key::ctrl_home},
    {"\033\033[1~", key::ctrl_home},
    {"\033\033[H", key::ctrl_home},
    {"\033[1;3F", key::ctrl_end},
    {"\033\033[4~", key::ctrl_end},
    {"\033\033[F", key::ctrl_end},
    {"\033[1;3D", key::ctrl_left},
    {"\033[1;3C", key::ctrl_right},
    {"\033b", key::ctrl_left},
    {"\033f", key::ctrl_right},
};

constexpr unsigned escape_delay_ms = 25;  // a lone Esc acts at once

// --- leaving on a signal or a crash ------------------------------------------------------------

// The one piece of static state in the program: a signal handler can reach nothing else.
// It holds, prepared in advance, the bytes and terminal modes that put the terminal back.
struct EmergencyRestore {
    volatile std::sig_atomic_t armed = 0;
    char bytes[512] = {};
    std::size_t length = 0;
    termios modes{};
    bool have_modes = false;
    struct sigaction previous[NSIG] = {};
};

EmergencyRestore& emergency() {
    static EmergencyRestore record;
    return record;
}

constexpr int leaving_signals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGABRT,
                                   SIGSEGV, SIGBUS, SIGFPE, SIGILL};

bool is_fault(int signal_number) {
    return signal_number == SIGSEGV || signal_number == SIGBUS || signal_number == SIGFPE ||
           signal_number == SIGILL;
}

// Async-signal-safe: write(2) and tcsetattr(3) only.
void restore_now() {
    EmergencyRestore& record = emergency();
    if (!record.armed) return;
    record.armed = 0;
    std::size_t done = 0;
    while (done < record.length) {
        const ssize_t n = ::write(STDOUT_FILENO, record.bytes + done, record.length - done);
        if (n <= 0 && errno != EINTR) break;
        if (n > 0) done += static_cast<std::size_t>(n);
    }
    if (record.have_modes) ::tcsetattr(STDIN_FILENO, TCSANOW, &record.modes);
}

extern "C" void restore_and_reraise(int signal_number, siginfo_t* info, void*) {
    const int saved_errno = errno;
    restore_now();
    ::sigaction(signal_number, &emergency().previous[signal_number], nullptr);
    // A real fault happens again on return, now in the previous handler (or the default);
    // anything sent is raised again.
    if (!is_fault(signal_number) || info == nullptr || info->si_code <= 0) ::raise(signal_number);
    errno = saved_errno;
}

extern "C" void restore_at_exit() {
    restore_now();
}

void install_signal_handlers() {
    struct sigaction action {};
    action.sa_sigaction = restore_and_reraise;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    for (int signal_number : leaving_signals)
        ::sigaction(signal_number, &action, &emergency().previous[signal_number]);
}

void uninstall_signal_handlers() {
    for (int signal_number : leaving_signals)
        ::sigaction(signal_number, &emergency().previous[signal_number], nullptr);
}

const char* capability(const char* name) {
    const char* value = tigetstr(const_cast<char*>(name));
    return value == nullptr || value == reinterpret_cast<const char*>(-1) ? nullptr : value;
}

void append_capability(std::string& bytes, const char* name) {
    if (const char* value = capability(name)) bytes += value;
}

void prepare_emergency_bytes(bool shape_sequences) {
    std::string bytes;
    for (const char* name : {"sgr0", "cnorm", "rmkx", "rmcup"}) append_capability(bytes, name);
    if (shape_sequences) bytes += capability("Se") ? capability("Se") : "\033[0 q";
    EmergencyRestore& record = emergency();
    record.length = std::min(bytes.size(), sizeof record.bytes);
    std::memcpy(record.bytes, bytes.data(), record.length);
}

// --- clock -----------------------------------------------------------------------------------

constexpr std::uint32_t ticks_per_day = 0x1800B0;

double seconds_between(const timespec& from, const timespec& to) {
    return static_cast<double>(to.tv_sec - from.tv_sec) +
           static_cast<double>(to.tv_nsec - from.tv_nsec) / 1e9;
}

void use_utf8_locale() {
    std::setlocale(LC_ALL, "");
    const char* codeset = nl_langinfo(CODESET);
    // The glyphs need UTF-8; a bare "C" locale is nearly always a UTF-8 terminal not told so.
    if (codeset == nullptr || std::strcmp(codeset, "UTF-8") != 0)
        std::setlocale(LC_CTYPE, "C.UTF-8");
}

bool no_color_requested() {
    const char* value = std::getenv("NO_COLOR");
    return value != nullptr && value[0] != '\0';
}

constexpr char size_notice[] = "PAPYRON needs a window of at least 80 x 25: please enlarge it.";
constexpr char scroll_lock_label[] = "SCRL";  // at the right end of row 25 while on
constexpr std::uint8_t scroll_lock_label_attribute = 0x70;

}  // namespace

// --- life cycle ------------------------------------------------------------------------------

TerminalPlatform::TerminalPlatform() {
    open_terminal();
    timespec wall{};
    clock_gettime(CLOCK_REALTIME, &wall);
    tm local{};
    localtime_r(&wall.tv_sec, &local);
    midnight_seconds_ = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec +
                        static_cast<double>(wall.tv_nsec) / 1e9;
    clock_gettime(CLOCK_MONOTONIC, &started_);
}

TerminalPlatform::~TerminalPlatform() {
    shutdown();
}

void TerminalPlatform::open_terminal() {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))
        throw std::runtime_error("standard input and output must be a terminal");
    use_utf8_locale();
    EmergencyRestore& record = emergency();
    record.have_modes = tcgetattr(STDIN_FILENO, &record.modes) == 0;
    // Before ncurses starts, so that it leaves these signals to us.
    install_signal_handlers();
    use_extended_names(TRUE);
    SCREEN* screen = newterm(nullptr, stdout, stdin);
    if (screen == nullptr) {
        uninstall_signal_handlers();
        throw std::runtime_error("unknown terminal type (check TERM)");
    }
    set_term(screen);
    open_ = true;
    raw();  // Ctrl-C, Ctrl-S, Ctrl-Z are keys, as on the PC
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    meta(stdscr, TRUE);
    set_escdelay(escape_delay_ms);
    learn_extended_keys();
    define_missing_sequences();
    choose_palette();
    vt_speaker_ = ioctl(STDOUT_FILENO, KIOCSOUND, 0) == 0;
    shape_sequences_ = capability("Ss") != nullptr;
    prepare_emergency_bytes(shape_sequences_);
    record.armed = 1;
    static const bool exit_hook = std::atexit(restore_at_exit) == 0;
    (void)exit_hook;
    curs_set(0);
}

void TerminalPlatform::shutdown() {
    if (!open_) return;
    open_ = false;
    tone_off();
    emergency().armed = 0;
    endwin();
    if (shape_sequences_ && shape_known_) {
        const char* reset = capability("Se") ? capability("Se") : "\033[0 q";
        (void)!::write(STDOUT_FILENO, reset, std::strlen(reset));
    }
    uninstall_signal_handlers();
}

// --- keys ------------------------------------------------------------------------------------

void TerminalPlatform::learn_extended_keys() {
    for (const NamedCapability& entry : extended_keys) {
        const char* sequence = capability(entry.name);
        if (sequence == nullptr) continue;
        const int code = key_defined(sequence);
        if (code > 0) extended_keys_.emplace_back(code, entry.key);
    }
}

void TerminalPlatform::define_missing_sequences() {
    for (const auto& table : {std::span<const KeySequence>(terminal_sequences),
                              std::span<const KeySequence>(alternative_keys)})
        for (const KeySequence& entry : table)
            if (key_defined(entry.bytes) == 0) define_key(entry.bytes, own_key_base + entry.key);
}

KeyCode TerminalPlatform::decode_function_key(int code) const {
    if (code > own_key_base && code < own_key_base + 0x200)
        return static_cast<KeyCode>(code - own_key_base);
    for (const FunctionKeyRun& run : function_key_runs)
        if (code >= KEY_F(run.first) && code < KEY_F(run.first + run.count))
            return static_cast<KeyCode>(run.first_key + (code - KEY_F(run.first)));
    for (const NamedKey& entry : curses_keys)
        if (entry.code == code) return entry.key;
    for (const auto& [extended, key] : extended_keys_)
        if (extended == code) return key;
    return 0;
}

KeyCode TerminalPlatform::decode_character(wchar_t typed) const {
    if (typed == 0) return ctrl_at;
    if (typed == 127) return key::backspace;  // what terminals send for Backspace
    if (typed < 127) return static_cast<KeyCode>(typed);
    const auto byte = cp437_byte_for(static_cast<char32_t>(typed));
    return byte ? *byte : 0;
}

KeyCode TerminalPlatform::read_key() {
    if (!open_) throw std::logic_error("read_key after the terminal was shut down");
    int failures = 0;
    for (;;) {
        wint_t typed = 0;
        errno = 0;
        const int kind = wget_wch(stdscr, &typed);
        if (kind == ERR) {
            // Interrupted reads are retried; a terminal that keeps failing has gone away.
            if (errno != EINTR && ++failures > 100)
                throw std::runtime_error("the terminal stopped delivering keys");
            continue;
        }
        failures = 0;
        if (kind == KEY_CODE_YES && typed == KEY_RESIZE) {
            repaint();
            continue;
        }
        const KeyCode key = kind == KEY_CODE_YES ? decode_function_key(static_cast<int>(typed))
                                                 : decode_character(static_cast<wchar_t>(typed));
        if (key == 0 || window_too_small()) continue;
        if (key == scroll_lock_toggle) {
            scroll_lock_ = !scroll_lock_;
            present(cells_, cursor_);
            continue;
        }
        return key;
    }
}

// --- screen ----------------------------------------------------------------------------------

void TerminalPlatform::choose_palette() {
    has_colors_ = has_colors() && !no_color_requested();
    if (has_colors_) {
        start_color();
        colour_count_ = COLORS;
    }
    mode_ = has_colors_ ? 3 : 7;
}

void TerminalPlatform::set_video_mode(int mode) {
    if (!((mode >= 0 && mode <= 3) || mode == 7)) return;
    // Without colours (or with NO_COLOR) the display stays monochrome.
    mode_ = has_colors_ ? mode : 7;
    drawn_valid_ = false;
}

bool TerminalPlatform::window_too_small() const {
    return open_ && (COLS < screen_columns || LINES < screen_rows);
}

int TerminalPlatform::color_pair(int foreground, int background) {
    const int index = foreground + 16 * background;
    if (pairs_[index] == 0) {
        if (next_pair_ >= COLOR_PAIRS) return 0;
        init_pair(next_pair_, static_cast<short>(terminal_color(foreground)),
                  static_cast<short>(terminal_color(background)));
        pairs_[index] = next_pair_++;
    }
    return pairs_[index];
}

int TerminalPlatform::terminal_color(int pc_color) const {
    if (colour_count_ >= 256) return xterm256_color(pc_color);
    const int bright = colour_count_ >= 16 && (pc_color & 0x08) ? 8 : 0;
    return ansi_color(pc_color) + bright;
}

void TerminalPlatform::draw_cell(int index, Cell cell) {
    chtype attributes = A_NORMAL;
    short pair = 0;
    char32_t glyph = cp437_glyph(cell.ch);
    if (mode_ == 7 || !has_colors_) {
        const MonochromeLook look = monochrome_look(cell.attr);
        if (look.bold) attributes |= A_BOLD;
        if (look.underline) attributes |= A_UNDERLINE;
        if (look.reverse) attributes |= A_REVERSE;
        if (look.blink) attributes |= A_BLINK;
        if (look.invisible) glyph = U' ';
    } else {
        int foreground = cell.attr & 0x0F;
        if (colour_count_ < 16) {
            // Eight colours: the bright half is the bold form of the dark half.
            if (foreground & 0x08) attributes |= A_BOLD;
            foreground &= 0x07;
        }
        pair = static_cast<short>(color_pair(foreground, (cell.attr >> 4) & 0x07));
        if (cell.attr & 0x80) attributes |= A_BLINK;
    }
    // Every byte goes out as a printable glyph: nothing from the cells can form a control.
    const wchar_t text[2] = {static_cast<wchar_t>(glyph), L'\0'};
    cchar_t out{};
    setcchar(&out, text, static_cast<attr_t>(attributes), pair, nullptr);
    mvwadd_wch(stdscr, origin_row_ + index / screen_columns,
               origin_column_ + index % screen_columns, &out);
}

Cell TerminalPlatform::shown_cell(int index) const {
    constexpr int label_length = sizeof scroll_lock_label - 1;
    constexpr int label_start = screen_columns * screen_rows - label_length;
    if (scroll_lock_ && index >= label_start)
        return Cell{static_cast<std::uint8_t>(scroll_lock_label[index - label_start]),
                    scroll_lock_label_attribute};
    return cells_[index];
}

void TerminalPlatform::draw_cells() {
    if (!drawn_valid_) {
        origin_column_ = (COLS - screen_columns) / 2;
        origin_row_ = (LINES - screen_rows) / 2;
        werase(stdscr);
    }
    for (int index = 0; index < screen_columns * screen_rows; ++index) {
        const Cell cell = shown_cell(index);
        if (drawn_valid_ && drawn_[index] == cell) continue;
        draw_cell(index, cell);
        drawn_[index] = cell;
    }
    drawn_valid_ = true;
}

void TerminalPlatform::set_cursor_shape(CursorShape shape) {
    if (shape_known_ && shape == shape_shown_) return;
    shape_known_ = true;
    shape_shown_ = shape;
    if (shape_sequences_) {
        // DECSCUSR: 1 blinking block, 3 blinking underline, as the PC's cursor blinked.
        const char* set = capability("Ss");
        putp(tiparm(set, shape == CursorShape::block ? 1 : 3));
    }
}

void TerminalPlatform::draw_cursor() {
    if (!cursor_.visible) {
        curs_set(0);
        return;
    }
    set_cursor_shape(cursor_.shape);
    wmove(stdscr, origin_row_ + cursor_.row - 1, origin_column_ + cursor_.column - 1);
    // Without DECSCUSR the "very visible" cursor stands for the block (the Linux console's).
    curs_set(!shape_sequences_ && cursor_.shape == CursorShape::block ? 2 : 1);
}

void TerminalPlatform::draw_size_notice() {
    werase(stdscr);
    mvwaddnstr(stdscr, 0, 0, size_notice, COLS);
    curs_set(0);
    drawn_valid_ = false;
}

void TerminalPlatform::present(const ScreenCells& cells, const CursorView& cursor) {
    cells_ = cells;
    cursor_ = cursor;
    if (!open_) return;
    if (window_too_small()) {
        draw_size_notice();
    } else {
        draw_cells();
        draw_cursor();
    }
    wrefresh(stdscr);
}

void TerminalPlatform::repaint() {
    // After a resize ncurses no longer knows what the window shows: draw everything again.
    drawn_valid_ = false;
    clearok(curscr, TRUE);
    present(cells_, cursor_);
}

// --- sound and time --------------------------------------------------------------------------

void TerminalPlatform::tone(unsigned hertz) {
    if (hertz <= 18 || !open_) return;
    if (vt_speaker_ && ioctl(STDOUT_FILENO, KIOCSOUND, 1193180 / hertz) == 0) return;
    beep();  // the terminal's bell, or its flash where it has none
}

void TerminalPlatform::tone_off() {
    if (vt_speaker_) ioctl(STDOUT_FILENO, KIOCSOUND, 0);
}

void TerminalPlatform::bell() {
    (void)!::write(STDOUT_FILENO, "\a", 1);
}

void TerminalPlatform::delay_ms(unsigned milliseconds) {
    timespec left{static_cast<time_t>(milliseconds / 1000),
                  static_cast<long>(milliseconds % 1000) * 1000000L};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

std::uint32_t TerminalPlatform::tick_count() {
    timespec now_mono{};
    clock_gettime(CLOCK_MONOTONIC, &now_mono);
    const double seconds = midnight_seconds_ + seconds_between(started_, now_mono);
    return static_cast<std::uint32_t>(seconds * ticks_per_second) % ticks_per_day;
}

DateTime TerminalPlatform::now() {
    const std::time_t seconds = std::time(nullptr);
    tm local{};
    localtime_r(&seconds, &local);
    return DateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                    local.tm_hour,        local.tm_min,     local.tm_sec};
}
