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

namespace {

TEST(Cp437, CapitalsWhereTheCodePageHasThem) {
    const std::pair<std::uint8_t, std::uint8_t> cases[] = {
        {'a', 'A'},   {'z', 'Z'},   {'A', 'A'},   {'1', '1'},   {0x82, 0x90}, {0x81, 0x9A},
        {0xA4, 0xA5}, {0x87, 0x80}, {0x84, 0x8E}, {0x86, 0x8F}, {0x91, 0x92}, {0x94, 0x99},
        {0xE5, 0xE4}, {0xED, 0xE8}, {0x83, 0x83}, {0xE1, 0xE1}, {0x90, 0x90}, {0x9C, 0x9C},
    };
    for (const auto& [small, capital] : cases) EXPECT_EQ(cp437_upper(small), capital) << int{small};
    // Against the Unicode capitals: every letter whose capital the code page holds has it,
    // and no other byte changes.
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    for (int b = 128; b < 256; ++b) {
        const auto byte = static_cast<std::uint8_t>(b);
        const auto capital =
            static_cast<char32_t>(std::towupper(static_cast<wint_t>(cp437_glyph(byte))));
        const auto in_page = cp437_byte_for(capital);
        const std::uint8_t expected = capital != cp437_glyph(byte) && in_page ? *in_page : byte;
        EXPECT_EQ(cp437_upper(byte), expected) << b;
    }
    std::setlocale(LC_CTYPE, "C");
}

}  // namespace
