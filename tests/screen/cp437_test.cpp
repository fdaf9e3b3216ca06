#include "screen/cp437.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cwchar>
#include <cwctype>

namespace {

struct GlyphCase {
    std::uint8_t byte;
    char32_t glyph;
};

TEST(Cp437, SpotChecksAcrossTheTable) {
    const GlyphCase cases[] = {
        {0x00, U' '}, {0x01, U'☺'},      {0x07, U'•'}, {0x0A, U'◙'}, {0x0D, U'♪'}, {0x1A, U'→'},
        {0x1B, U'←'}, {0x1F, U'▼'},      {0x20, U' '}, {0x41, U'A'}, {0x7E, U'~'}, {0x7F, U'⌂'},
        {0x80, U'Ç'}, {0x82, U'é'},      {0x9B, U'¢'}, {0x9E, U'₧'}, {0xB0, U'░'}, {0xB3, U'│'},
        {0xC4, U'─'}, {0xC9, U'╔'},      {0xCD, U'═'}, {0xDB, U'█'}, {0xE1, U'ß'}, {0xE6, U'µ'},
        {0xFE, U'■'}, {0xFF, U'\u00A0'},
    };
    for (const GlyphCase& c : cases)
        EXPECT_EQ(cp437_glyph(c.byte), c.glyph) << "byte 0x" << std::hex << int(c.byte);
}

// The glyphs are what keeps text from strangers from ever reaching the terminal as a
// control: none may be a C0 or C1 control or DEL, and each must fill exactly one column.
TEST(Cp437, EveryGlyphIsPrintableAndOneColumnWide) {
    const bool have_utf8 = std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr;
    for (int byte = 0; byte < 256; ++byte) {
        const char32_t glyph = cp437_glyph(static_cast<std::uint8_t>(byte));
        EXPECT_FALSE(glyph < 0x20 || (glyph >= 0x7F && glyph <= 0x9F)) << "byte " << byte;
        if (have_utf8) {
            EXPECT_TRUE(std::iswprint(static_cast<wint_t>(glyph))) << "byte " << byte;
            EXPECT_EQ(wcwidth(static_cast<wchar_t>(glyph)), 1) << "byte " << byte;
        }
    }
    std::setlocale(LC_CTYPE, "C");
}

TEST(Cp437, TypedCharacterMapsBackToItsUpperHalfByte) {
    for (int byte = 128; byte < 256; ++byte)
        EXPECT_EQ(cp437_byte_for(cp437_glyph(static_cast<std::uint8_t>(byte))), byte);
    EXPECT_EQ(cp437_byte_for(U'é'), 0x82);
    EXPECT_EQ(cp437_byte_for(U'β'), 0xE1);  // the look-alike of sharp s
}

TEST(Cp437, TypedCharacterWithoutAnUpperHalfByteIsDropped) {
    // Arrows and smileys live at control positions; typing them must not make Esc or Enter.
    for (char32_t typed : {U'←', U'→', U'☺', U'♪', U'⌂', U'€', U'A', U'\u0080', U'\u009B'})
        EXPECT_FALSE(cp437_byte_for(typed).has_value()) << "U+" << std::hex << int(typed);
}

}  // namespace
