/*
 * Checks the Find command at three depths: the comparison of one header with a pattern, the search
 * through the base, and the form with its keys and its Not Found notice. The form fills
 * ctx.find_pattern, the search runs on that pattern from the current message, and a hit changes
 * the list's current and top message. The pattern outlives the form, so several tests call
 * find_message repeatedly and depend on what the previous call left in it. Keys are queued
 * beforehand, and a callback for the empty queue inspects the screen while the form is open.
 */
#include "tools/find.h"

#include <gtest/gtest.h>

#include "screen/services.h"
#include "support/program_fixture.h"
#include "tools/find_internal.h"

namespace {

// Serves for patterns and for stored headers alike. In a pattern an empty text or the number 0
// means no criterion, so tests for text alone must not rely on the default number 1: it has to
// equal the header's.
MessageHeader header_with(const std::string& to, const std::string& from = "",
                          const std::string& re = "", std::uint16_t number = 1) {
    MessageHeader header;
    header.number = number;
    set_header_text(header.to, to);
    set_header_text(header.from, from);
    set_header_text(header.re, re);
    return header;
}

TEST(HeaderMatches, PrefixesOfEitherCaseAndStoredNumbers) {
    struct Case {
        MessageHeader pattern;
        MessageHeader header;
        bool matches;
    };
    // Texts match from their first character, numbers only as a whole: 7 does not find 77. The
    // brace and the bracket differ by 0x20, just as a small letter and its capital do, so folding
    // case by that bit alone would wrongly match them.
    const Case cases[] = {
        {header_with("SYS"), header_with("SYSOP"), true},
        {header_with("SYS"), header_with("sysop"), true},
        {header_with("SYS"), header_with("Sysop Jones"), true},
        {header_with("SYS"), header_with("A SYSOP"), false},
        {header_with("SYSOPS"), header_with("SYSOP"), false},  // longer than the text
        {header_with("", "", "", 0), header_with("ANY", "ONE", "THING", 77), true},
        {header_with("", "", "", 77), header_with("X", "", "", 77), true},
        {header_with("", "", "", 7), header_with("X", "", "", 77), false},
        {header_with("", "JO"), header_with("X", "john doe"), true},
        {header_with("", "", "RE:"), header_with("X", "", "Re: modems"), true},
        {header_with("", "", "[1]"), header_with("X", "", "[1]"), true},  // not letters: as is
        {header_with("", "", "{"), header_with("X", "", "["), false},
        // Code page 437's small letters match their capitals, as the form types them.
        {header_with("JOS\x90"), header_with("Jos\x82"), true},
        {header_with("\x9A\xA5"), header_with("\x81\xA4"), true},
        {header_with("\x83"), header_with("\x83"), true},  // no capital: as is
        {header_with("E"), header_with("\x82"), false},
        // Every given criterion must hold.
        {header_with("SYS", "JOHN"), header_with("SYSOP", "MARY"), false},
        {header_with("SYS", "JOHN", "", 3), header_with("SYSOP", "JOHN", "", 3), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(header_matches(c.pattern, c.header), c.matches)
            << header_text(c.pattern.to) << "|" << header_text(c.pattern.from) << "|"
            << header_text(c.pattern.re) << "|" << c.pattern.number << " against "
            << header_text(c.header.to) << "|" << header_text(c.header.from) << "|"
            << header_text(c.header.re) << "|" << c.header.number;
}

TEST(HeaderMatches, TextsWithoutTerminatorAreBoundedByTheirFields) {
    MessageHeader header;
    // With no NUL in the field, a comparison that looks for the end of the text would read on into
    // the next field.
    header.to.fill('A');  // a foreign header: 31 letters and no NUL
    MessageHeader pattern;
    // 30 letters leave the 31-byte field room for its NUL, so this is a terminated pattern against
    // an unterminated text.
    set_header_text(pattern.to, std::string(30, 'a'));
    EXPECT_TRUE(header_matches(pattern, header));
    pattern.to.fill('A');  // a pattern of 31 letters fits the 31 of the field, no more
    EXPECT_TRUE(header_matches(pattern, header));
}

struct FindTest : ProgramTest {
    // Messages 1 to n with To "USER i", stored numbers 100 + i unless given.
    void start_with(std::vector<TestMessage> messages) {
        write_base(messages);
        start();
    }
    void make_current(std::uint16_t message) {
        // The page is drawn from message 1 before the current message is set, so the row computed
        // last fits what is on the screen.
        draw_page(list(), 1);
        ctx.list.current_message = message;
        recompute_current_row(ctx.list);
    }
    std::uint16_t search() { return search_messages(ctx, ctx.find_pattern); }
    // Rows 1 to 23: everything but the status row, which the form blanks.
    std::vector<std::string> list_rows() const {
        std::vector<std::string> rows;
        for (int r = 1; r <= 23; ++r) rows.push_back(row(r));
        return rows;
    }
};

TEST_F(FindTest, SearchStartsAfterTheCurrentWrapsAndTestsTheCurrentLast) {
    auto messages = numbered_messages(5);
    messages[1].to = messages[3].to = "SYSOP";
    start_with(messages);
    set_header_text(ctx.find_pattern.to, "SYSOP");
    // Pairs of current message and expected hit, with fits at 2 and 4. From 4 the search passes 5,
    // wraps and finds 2, so the current one is not returned while another fits.
    const std::pair<std::uint16_t, std::uint16_t> steps[] = {{1, 2}, {2, 4}, {4, 2}, {5, 2}};
    for (auto [current, expected] : steps) {
        ctx.list.current_message = current;
        EXPECT_EQ(search(), expected) << "from " << current;
    }
    set_header_text(ctx.find_pattern.to, "USER 3");
    ctx.list.current_message = 3;
    EXPECT_EQ(search(), 3) << "only the current one fits";
    set_header_text(ctx.find_pattern.to, "NOBODY");
    EXPECT_EQ(search(), 0);
    // A pattern without criteria fits every header, so the result shows where the search begins:
    // after 5 it is 1.
    ctx.find_pattern = {};
    ctx.list.current_message = 5;
    EXPECT_EQ(search(), 1) << "an empty pattern after the last is the first";
}

TEST_F(FindTest, NumbersAreTheStoredOnesNotPositions) {
    auto messages = numbered_messages(4);
    // The stored numbers run 40, 39, 38, 37, so 38 is at position 3. Number 3 exists as a position
    // but is stored nowhere, and must give 0.
    for (int i = 0; i < 4; ++i) messages[i].number = static_cast<std::uint16_t>(40 - i);
    start_with(messages);
    ctx.find_pattern.number = 38;
    EXPECT_EQ(search(), 3);
    ctx.find_pattern.number = 3;
    EXPECT_EQ(search(), 0);
}

TEST_F(FindTest, WithEveryMessageAndTheLastCurrentTheSearchStartsAtOne) {
    // 65535 is the largest 16-bit value, so adding 1 to the current message would wrap to 0
    // instead of reaching message 1. The bodies are emptied because only the headers matter here.
    std::vector<TestMessage> messages(65535);
    for (auto& m : messages) m.body.clear();
    start_with(messages);
    ctx.list.current_message = 65535;
    EXPECT_EQ(search(), 1);
    ctx.find_pattern.number = 65535;
    // The fit is the current message itself, so the search has to go through all the others first
    // and still stop after one full round.
    EXPECT_EQ(search(), 65535);
}

TEST_F(FindTest, EmptyBaseBeepsAndLeavesTheScreen) {
    start_with({});
    const ScreenCells before = ctx.console.cells();
    find_message(ctx);
    EXPECT_EQ(platform.beeps(), 1);
    EXPECT_EQ(ctx.console.cells(), before);
}

TEST_F(FindTest, FormShowsLabelsAndThePatternInFieldCells) {
    start_with(numbered_messages(3));
    ctx.find_pattern.number = 12;
    set_header_text(ctx.find_pattern.re, "MODEM");
    platform.on_keys_exhausted = [&]() -> KeyCode {
        EXPECT_NE(row(2, 4, 73).find("FIND MESSAGE"), std::string::npos);
        EXPECT_EQ(row(3, 6, 4), "Msg:");
        EXPECT_EQ(row(3, 18, 3), "To:");
        EXPECT_EQ(row(4, 16, 5), "From:");
        EXPECT_EQ(row(5, 18, 3), "Re:");
        EXPECT_EQ(attr(6, 3), 0x02);
        // The number field is 6 cells wide, so the 12 is followed by 4 blanks.
        EXPECT_EQ(row(3, 11, 6), "12    ");
        EXPECT_EQ(row(5, 22, 37), "MODEM" + std::string(32, ' '));
        // The From field covers columns 22 to 51, which is 30 cells. attr() takes the column
        // before the row.
        for (int c = 22; c < 52; ++c) EXPECT_EQ(attr(c, 4), ctx.colors.field_text);
        // Column 58 is the last of the 37 cells of the Re field, which starts at 22.
        EXPECT_EQ(attr(58, 5), ctx.colors.field_text);
        EXPECT_EQ(
            row(24, 1, 80).find("Enter search criteria or press ESC to exit") != std::string::npos,
            true);
        EXPECT_TRUE(platform.cursor().visible);
        platform.on_keys_exhausted = nullptr;
        return key::esc;
    };
    find_message(ctx);
}

TEST_F(FindTest, EscLeavesListAndKeepsWhatWasTyped) {
    start_with(numbered_messages(5));
    make_current(2);
    paint_list_bar(list());
    const std::vector<std::string> before = list_rows();
    // Enter moves from the number to the To field, where the text is then typed; the form turns it
    // into capitals, as the check below shows.
    platform.push_keys({key::enter});
    platform.push_text("user 4");
    platform.push_key(key::esc);
    find_message(ctx);
    EXPECT_EQ(list_rows(), before);
    // Message 1 is on row 4, so the bar on row 5 still marks message 2.
    EXPECT_EQ(bar_row(), 5);
    EXPECT_EQ(ctx.list.current_message, 2);
    EXPECT_EQ(header_text(ctx.find_pattern.to), "USER 4");
    EXPECT_FALSE(ctx.console.cursor_view().visible);
    // The next Find starts with it: F10 at once finds message 4.
    platform.push_key(key::f10);
    find_message(ctx);
    EXPECT_EQ(ctx.list.current_message, 4);
}

TEST_F(FindTest, FoundNeighbourIsRedrawnOnTheFirstListRow) {
    start_with(numbered_messages(25));
    make_current(2);
    platform.push_key(key::f10);  // the empty pattern fits message 3
    find_message(ctx);
    EXPECT_EQ(ctx.list.current_message, 3);
    // Message 3 was already visible, yet the page is redrawn with it on top. Row 4 then shows 3
    // and row 22 shows 3 + 18 = 21.
    EXPECT_EQ(ctx.list.top_message, 3);
    EXPECT_EQ(row(4, 3, 8), "    3 US") << row(4);
    EXPECT_EQ(row(22, 3, 8), "   21 US") << row(22);
    recompute_current_row(ctx.list);
    EXPECT_EQ(ctx.list.current_row, 4);
    EXPECT_EQ(bar_row(), 4);
}

TEST_F(FindTest, F10AgainStepsToTheNextFitWrappingPastTheLast) {
    auto messages = numbered_messages(6);
    messages[1].re = messages[4].re = "MODEMS";
    start_with(messages);
    make_current(1);
    std::vector<std::uint16_t> visited;
    // Three times Enter leads from the number over To and From to Re. The Enter after the text
    // leaves the last field and starts the search.
    platform.push_keys({key::enter, key::enter, key::enter});
    platform.push_text("mod");
    platform.push_key(key::enter);
    find_message(ctx);
    visited.push_back(ctx.list.current_message);
    for (int i = 0; i < 2; ++i) {
        platform.push_key(key::f10);
        find_message(ctx);
        visited.push_back(ctx.list.current_message);
    }
    // Messages 2 and 5 fit. From 1 the search finds 2, then 5, and after the last message it wraps
    // to 2 again.
    EXPECT_EQ(visited, (std::vector<std::uint16_t>{2, 5, 2}));
}

TEST_F(FindTest, UpFromTheNumberGoesToReAndDownFromReSearches) {
    auto messages = numbered_messages(4);
    messages[2].re = "ZEBRA";
    start_with(messages);
    make_current(1);
    // Up from the first field wraps to the last one, so a single key reaches Re.
    platform.push_keys({'7', key::up});  // number 7, then to Re
    platform.push_text("zeb");
    // Down from Re ends the form: 7 is no stored number, so Not Found; then clear the number.
    platform.push_keys(
        {key::down, key::backspace, key::home, ' ', key::down, key::down, key::down, key::down});
    find_message(ctx);
    EXPECT_EQ(platform.bells(), 1);
    // The blank typed over the 7 leaves the field empty, which reads as 0 and so as no criterion.
    // The four Down keys then pass To, From and Re and search again, now by ZEBRA alone.
    EXPECT_EQ(ctx.find_pattern.number, 0);
    EXPECT_EQ(ctx.list.current_message, 3);
}

TEST_F(FindTest, NotFoundRingsPausesAndReturnsToTheForm) {
    start_with(numbered_messages(3));
    make_current(1);
    platform.push_keys({key::enter});
    platform.push_text("NOBODY");
    platform.push_keys({key::f10});
    std::uint32_t ticks_at_form = 0;
    // The callback fires when the form asks for its next key after the notice, so the tick count
    // taken here marks the end of the pause.
    platform.on_keys_exhausted = [&]() -> KeyCode {
        ticks_at_form = platform.tick_count();
        EXPECT_EQ(row(3, 22, 6), "NOBODY") << "the form keeps what was typed";
        EXPECT_EQ(row(4, 60, 15).find("Not Found"), std::string::npos) << "notice closed";
        platform.on_keys_exhausted = nullptr;
        return key::esc;
    };
    const std::uint32_t start_ticks = platform.tick_count();
    const unsigned start_ms = platform.delayed_ms();
    find_message(ctx);
    EXPECT_EQ(platform.bells(), 1);
    const std::uint32_t paused = ticks_at_form - start_ticks;
    // The PC's clock ticks about 18.2 times a second, so 18 to 19 ticks are roughly one second.
    // The milliseconds are checked separately, to show that the time was spent in delays.
    EXPECT_GE(paused, 18u);
    EXPECT_LE(paused, 19u);
    EXPECT_GE(platform.delayed_ms() - start_ms, 930u);
    EXPECT_LE(platform.delayed_ms() - start_ms, 1050u);
    EXPECT_EQ(ctx.list.current_message, 1);
}

// A clock whose count returns to 0 at midnight, as the PC's does.
struct MidnightPlatform : ScriptedPlatform {
    std::uint32_t tick_count() override { return ScriptedPlatform::tick_count() % 0x1800B0; }
};

TEST(NotFound, PauseEndsOnTimeAcrossMidnight) {
    MidnightPlatform platform;
    Console console(platform);
    // Five ticks before the count returns to 0. A pause waiting for start + 18 would never end,
    // and one using the plain difference would end at the wrap; the two time limits catch both.
    platform.set_ticks(0x1800B0 - 5);
    show_not_found(console);
    EXPECT_EQ(platform.bells(), 1);
    EXPECT_GE(platform.delayed_ms(), 930u);
    EXPECT_LE(platform.delayed_ms(), 1050u);
    // The pause must end by the clock alone, without having asked for a key.
    EXPECT_EQ(platform.keys_left(), 0u);
}

TEST(NotFound, NoticeShowsDuringThePauseAndKeysWait) {
    ScriptedPlatform platform;
    Console console(platform);
    platform.push_keys({'x'});
    show_not_found(console);
    // The platform still holds the last picture sent to it, which is the one with the notice,
    // while the console's own cells already have the box removed. That is why this check and the
    // last one look at different objects.
    EXPECT_EQ(platform.row_text(4, 60, 15), "\xBA  Not Found  \xBA");
    EXPECT_EQ(platform.attr_at(63, 4), 0x4E);
    EXPECT_EQ(platform.keys_left(), 1u) << "keys typed during the pause are not read";
    EXPECT_EQ(console.cell(63, 4).ch, 0x20) << "closed afterwards";
}

}  // namespace
