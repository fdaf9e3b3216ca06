// put_text: the printf-style formatting that the screen writes with. The format's own
// characters follow the console's output rules ('\n' starts the next row); the characters
// that come from the values are written as glyphs, so a control byte inside a message text
// can never act on the screen.
#include <cstdio>
#include <string>

#include "screen/console.h"

namespace {

struct Conversion {
    bool left_align = false;
    int width = 0;
    int precision = -1;
    char type = 0;
};

// Pre: *p points just after '%'. Leaves p on the conversion character.
Conversion parse_conversion(const char*& p, va_list& args) {
    Conversion c;
    while (*p == '-' || *p == '0' || *p == ' ' || *p == '+' || *p == '#') {
        if (*p == '-') c.left_align = true;
        ++p;
    }
    if (*p == '*') {
        c.width = va_arg(args, int);
        if (c.width < 0) {
            c.left_align = true;
            c.width = -c.width;
        }
        ++p;
    } else {
        while (*p >= '0' && *p <= '9') c.width = c.width * 10 + (*p++ - '0');
    }
    if (*p == '.') {
        ++p;
        c.precision = 0;
        if (*p == '*') {
            c.precision = va_arg(args, int);
            ++p;
        } else {
            while (*p >= '0' && *p <= '9') c.precision = c.precision * 10 + (*p++ - '0');
        }
    }
    while (*p == 'l' || *p == 'h') ++p;
    c.type = *p;
    return c;
}

std::string value_text(const Conversion& c, va_list& args) {
    switch (c.type) {
        case 's': {
            const char* s = va_arg(args, const char*);
            if (!s) s = "";
            std::string text;
            for (int i = 0; s[i] && (c.precision < 0 || i < c.precision); ++i) text += s[i];
            return text;
        }
        case 'c':
            return std::string(1, static_cast<char>(va_arg(args, int)));
        case 'u':
            return std::to_string(va_arg(args, unsigned));
        case 'd':
            return std::to_string(va_arg(args, int));
        default:
            return {};
    }
}

}  // namespace

void Console::put_text_v(const char* format, va_list args) {
    va_list ap;
    va_copy(ap, args);
    for (const char* p = format; *p; ++p) {
        if (*p != '%') {
            put_char(static_cast<std::uint8_t>(*p));
            continue;
        }
        ++p;
        if (*p == '%') {
            put_char('%');
            continue;
        }
        const Conversion c = parse_conversion(p, ap);
        if (!*p) break;
        const std::string text = value_text(c, ap);
        const int padding =
            c.width > static_cast<int>(text.size()) ? c.width - static_cast<int>(text.size()) : 0;
        if (!c.left_align)
            for (int i = 0; i < padding; ++i) put_glyph(' ');
        for (char ch : text) put_glyph(static_cast<std::uint8_t>(ch));
        if (c.left_align)
            for (int i = 0; i < padding; ++i) put_glyph(' ');
    }
    va_end(ap);
}

void Console::put_text(const char* format, ...) {
    va_list args;
    va_start(args, format);
    put_text_v(format, args);
    va_end(args);
}
