/*
 * Runs the message list on real base files and checks the rows drawn, the list position, the beeps
 * and the bytes on disk. A test writes a base, calls start(), and then sends keys through
 * handle_list_key or changes marks through toggle_mark; both work on the fixture's shared context.
 * The base has to be written before start(). Three values in ctx.list move together: the first
 * message of the page, the current message and the row of its bar.
 */
#include <gtest/gtest.h>

#include "support/program_fixture.h"

namespace {

using ListTest = ProgramTest;

// The number takes the five columns from 3. Callers pass the result to std::stoi, which skips
// leading blanks but throws on a blank row, so the row must hold a message.
std::string number_at(const ListTest& t, int row) {
    return t.row(row, 3, 5);
}

// The 76 columns are number 5, addressee 15, sender 15, subject 16, date 8, time 8 and marks 3,
// with six single blanks between them. Longer texts are cut, so none can push the next column
// aside.
TEST_F(ListTest, RowTextColumns) {
    TestMessage m;
    m.number = 65535;
    m.to = "A VERY LONG ADDRESSEE NAME HERE";
    m.from = "SYSOP";
    m.re = "A SUBJECT LONGER THAN SIXTEEN";
    m.flags = MSG_PRIVATE | MSG_DELETED;
    m.date = "12/31/99-EXTRA";  // a foreign header: cut to 8
    write_base({m});
    start();
    EXPECT_EQ(row(4, 3, 76),
              "65535 A VERY LONG ADD SYSOP           A SUBJECT LONGER 12/31/99 14:07:09 P D");
    EXPECT_EQ(row(4, 1, 2), "\xBA ");
    EXPECT_EQ(row(4, 79, 2), " \xBA");
}

TEST_F(ListTest, ControlBytesInTextsAreGlyphs) {
    TestMessage m;
    // The literal is split because a hex escape takes every hex digit that follows: in "\x07CR"
    // the C would become part of the number.
    m.to =
        "BEL\x07"
        "CR\r"
        "LF\n"
        "ESC\x1b[2J";
    write_base({m});
    start();
    // Only the first 15 of the 17 bytes fit the column, so the escape sequence is cut after its
    // bracket.
    EXPECT_EQ(row(4, 9, 15),
              "BEL\x07"
              "CR\r"
              "LF\n"
              "ESC\x1b[");
    EXPECT_EQ(platform.bells(), 0);
    EXPECT_EQ(row(4, 76, 3), "   ") << "the row keeps its columns";
}

// With no messages each movement key beeps and changes nothing, and so does an attempt to set a
// mark.
TEST_F(ListTest, NoMessagesRefusesEveryListKey) {
    platform.push_keys({' '});  // the notice of the empty base made at start-up
    start();
    for (int r = list_first_row; r <= list_last_row; ++r) {
        EXPECT_EQ(row(r, 3, 76), std::string(76, ' '));
        EXPECT_EQ(attr(3, r), ctx.colors.list_text);
    }
    for (KeyCode k : {key::up, key::down, key::home, key::end, key::pgup, key::pgdn}) {
        const int before = platform.beeps();
        // True even though the key is refused: the result tells that the list handled the key, not
        // that anything moved.
        EXPECT_TRUE(handle_list_key(list(), k));
        EXPECT_EQ(platform.beeps(), before + 1);
    }
    toggle_mark(list(), MSG_DELETED, 'D', 78);
    // Six refused keys and the refused mark make seven, so starting up added no beep of its own.
    EXPECT_EQ(platform.beeps(), 7);
    // Message numbers start at 1; 0 stands for no message.
    EXPECT_EQ(ctx.list.top_message, 0);
    EXPECT_EQ(ctx.list.current_message, 0);
}

// A starting point, one key and the list expected afterwards. The list has 19 rows, 4 to 22, and
// in each case bar_row is 4 + current - top.
struct KeyCase {
    const char* name;
    int messages;
    std::vector<KeyCode> setup;  // keys that bring the list to the starting point
    KeyCode key;
    int beeps;
    int top, current, bar_row;
    int first_number_row4;  // the number shown on row 4
    int blank_from_row;     // first blank list row, or 0
};

TEST_F(ListTest, ListKeysFromTheCases) {
    // PgDn moves page and bar by 19: from page 1 and message 5 to page 20 and message 24. From
    // message 15 it would reach 34, so it stops at 30. Messages 20 to 30 fill rows 4 to 14, hence
    // blank from 15. End puts the last message on row 22, 100 - 18 = 82 on top, unless the current
    // page already shows it; then only the bar moves.
    const std::vector<KeyCase> cases = {
        {"one message: Down", 1, {}, key::down, 1, 1, 1, 4, 1, 5},
        {"one message: End", 1, {}, key::end, 1, 1, 1, 4, 1, 5},
        {"one message: PgDn", 1, {}, key::pgdn, 1, 1, 1, 4, 1, 5},
        {"one message: Home", 1, {}, key::home, 1, 1, 1, 4, 1, 5},
        {"19: Down on 19", 19, {key::end}, key::down, 1, 1, 19, 22, 1, 0},
        {"19: PgDn on 19", 19, {key::end}, key::pgdn, 1, 1, 19, 22, 1, 0},
        {"20: Down from row 22 scrolls", 20, std::vector<KeyCode>(18, key::down), key::down, 0, 2,
         20, 22, 2, 0},
        {"30: PgDn from message 5", 30, std::vector<KeyCode>(4, key::down), key::pgdn, 0, 20, 24, 8,
         20, 15},
        {"30: PgDn from message 15", 30, std::vector<KeyCode>(14, key::down), key::pgdn, 0, 20, 30,
         14, 20, 15},
        {"100: End", 100, {}, key::end, 0, 82, 100, 22, 82, 0},
        {"30: End from page 20",
         30,
         {key::pgdn, key::down, key::down},
         key::end,
         0,
         20,
         30,
         14,
         20,
         15},
        {"Home from message 7", 30, std::vector<KeyCode>(6, key::down), key::home, 0, 1, 1, 4, 1,
         0},
        {"Up from row 4 scrolls", 30, {key::pgdn}, key::up, 0, 19, 19, 4, 19, 0},
        {"PgUp on the first page", 30, {key::down, key::down}, key::pgup, 1, 1, 3, 6, 1, 0},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one fixture, so the open base and the old list position have to go
        // before the next base is written and started.
        close_message_base(ctx.base);
        ctx.list = ListState{};
        write_base(numbered_messages(c.messages));
        start();
        for (KeyCode k : c.setup) handle_list_key(list(), k);
        // Taken after the setup keys, so that only the key under test is counted.
        const int before = platform.beeps();
        handle_list_key(list(), c.key);
        EXPECT_EQ(platform.beeps() - before, c.beeps);
        EXPECT_EQ(ctx.list.top_message, c.top);
        EXPECT_EQ(ctx.list.current_message, c.current);
        EXPECT_EQ(ctx.list.current_row, c.bar_row);
        EXPECT_EQ(bar_row(), c.bar_row);
        EXPECT_EQ(std::stoi(number_at(*this, 4)), c.first_number_row4);
        if (c.blank_from_row) {
            EXPECT_EQ(row(c.blank_from_row, 3, 76), std::string(76, ' '));
            EXPECT_EQ(attr(3, c.blank_from_row), ctx.colors.list_text);
            // The row above must still show a number, which pins the exact place where the blanks
            // begin.
            EXPECT_NE(row(c.blank_from_row - 1, 3, 5), "     ");
        }
    }
}

// PgUp takes 19 from both the page and the message, so the bar stays on its row: 20 and 24 become
// 1 and 5.
TEST_F(ListTest, PageUpKeepsTheBarRow) {
    write_base(numbered_messages(60));
    start();
    // Page from 20, bar on row 8 -> page from 1, bar on message 5.
    handle_list_key(list(), key::pgdn);
    for (int i = 0; i < 4; ++i) handle_list_key(list(), key::down);
    handle_list_key(list(), key::pgup);
    EXPECT_EQ(ctx.list.top_message, 1);
    EXPECT_EQ(ctx.list.current_message, 5);
    EXPECT_EQ(bar_row(), 8);
    // Page from 25, bar on row 10 -> page from 6, bar on message 12.
    draw_page(list(), 25);
    // Setting the position by hand requires all three values to agree: message 31 on a page from
    // 25 stands on row 4 + 6 = 10.
    ctx.list.current_message = 31;
    ctx.list.current_row = 10;
    handle_list_key(list(), key::pgup);
    EXPECT_EQ(ctx.list.top_message, 6);
    EXPECT_EQ(ctx.list.current_message, 12);
    EXPECT_EQ(std::stoi(number_at(*this, 4)), 6);
}

TEST_F(ListTest, MarksToggleOnDiskKeepingOtherBits) {
    auto messages = numbered_messages(3);
    // A bit that is neither mark, there to show that toggling leaves it alone.
    messages[1].flags = 0x04;
    write_base(messages);
    start();
    handle_list_key(list(), key::down);
    const auto before = file_bytes("pcplus.hdr");
    toggle_mark(list(), MSG_DELETED, 'D', 78);
    EXPECT_EQ(row(5, 78, 1), "D");
    // The mark is drawn in the bar's attribute because it stands on the current row.
    EXPECT_EQ(attr(78, 5), ctx.colors.list_bar);
    // Records are 128 bytes long with the flags at offset 8, so this is the flags byte of message
    // 2. The 0x04 set above is joined by the deleted bit, 0x02.
    EXPECT_EQ(file_bytes("pcplus.hdr")[128 + 8], 0x06);
    toggle_mark(list(), MSG_PRIVATE, 'P', 76);
    EXPECT_EQ(row(5, 76, 3), "P D");
    toggle_mark(list(), MSG_DELETED, 'D', 78);
    toggle_mark(list(), MSG_PRIVATE, 'P', 76);
    EXPECT_EQ(row(5, 76, 3), "   ");
    EXPECT_EQ(file_bytes("pcplus.hdr"), before) << "every other byte and bit as it was";
}

// Record 2 covers bytes 128 to 255, so a file of 200 bytes still contains its flags byte at 136.
// The mark is refused all the same, with one beep, because the record is no longer whole.
TEST_F(ListTest, MarkOnATruncatedRecordWritesNothing) {
    write_base(numbered_messages(2));
    start();
    handle_list_key(list(), key::down);
    std::filesystem::resize_file(base_dir() / "pcplus.hdr", 200);  // another program cut it
    const auto before = file_bytes("pcplus.hdr");
    const int beeps = platform.beeps();
    toggle_mark(list(), MSG_DELETED, 'D', 78);
    EXPECT_EQ(platform.beeps(), beeps + 1);
    EXPECT_EQ(file_bytes("pcplus.hdr"), before);
}

}  // namespace
