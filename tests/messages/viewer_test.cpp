/*
 * Opens the message viewer on a small base and checks its windows, the text, the keys that step
 * between messages, and what is left behind when it ends. Each test writes a base, starts the
 * program, places the list bar on a message and then runs the viewer with scripted keys. The
 * checks are steps of that script, because the viewer's screen exists only until the call returns.
 * Several tests also damage the files, to see that a partial record or text shows only what
 * belongs to it.
 */
#include "messages/viewer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "screen/services.h"
#include "support/message_fixture.h"

namespace {

struct ViewerTest : MessageTest {
    /// Runs View with the keys; check() runs when they are used up, then Esc ends it.
    void view(std::initializer_list<KeyCode> keys, Check check) {
        platform.push_keys(keys);
        script({check, key::esc});
        view_message(ctx);
        // A step left over would mean that the viewer ended before the check or the Esc was
        // reached.
        EXPECT_TRUE(steps.empty());
    }
    /// A row of the editor's text area: columns 6 to 73.
    std::string text_row(int r) const { return row(r, 6, grid_width); }
};

// Each header line fills the 71 columns from 5 to 75. On the first, 17 columns of labels and
// number, 35 for the addressee and 19 for date and time add up to that, so a 30-character name is
// shown in full.
TEST_F(ViewerTest, HeaderLinesAndJoinedFrames) {
    TestMessage m;
    m.number = 65535;
    m.to = "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234";  // 30 characters
    m.from = "JOHN DOE";
    m.re = "MEETING";
    m.flags = MSG_PRIVATE | MSG_DELETED;
    write_base({m});
    start();
    view({}, [&] {
        EXPECT_EQ(row(3, 5, 71), " Msg: 65535  To: " + padded(m.to, 35) + " 03/05/88 14:07:09 ");
        EXPECT_EQ(row(4, 5, 71), padded(std::string(10, ' ') + " From: JOHN DOE", 71));
        EXPECT_EQ(row(5, 5, 71),
                  std::string(12, ' ') + " Re: " + padded("MEETING", 36) + " Private Deleted  ");
        for (int c = 5; c <= 75; ++c) EXPECT_EQ(attr(c, 4), 0x02) << c;
        // One box from row 2 to row 20, divided by a single line on row 6.
        EXPECT_EQ(row(2, 4, 1), "\xC9");
        EXPECT_EQ(row(6, 4, 3), "\xC7\xC4\xC4");
        EXPECT_EQ(row(6, 76, 1), "\xB6");
        EXPECT_EQ(row(20, 4, 1), "\xC8");
        EXPECT_EQ(attr(4, 6), 0x0A);
        EXPECT_EQ(row(24, 32, 17), "Press ESC to exit");
        // The viewer only displays text, so the cursor stays hidden.
        EXPECT_FALSE(platform.cursor().visible);
    });
}

TEST_F(ViewerTest, NoMarksLeaveBlanksAtTheEndOfTheSubjectLine) {
    write_base(numbered_messages(2));
    start();
    // Column 59 is where Private starts when it is set: 17 columns of label, 36 of subject and one
    // blank come before it.
    view({}, [&] { EXPECT_EQ(row(5, 5 + 54, 17), std::string(17, ' ')); });
}

TEST_F(ViewerTest, BodyShowsFirstThirtyLinesAndLettersDoNothing) {
    std::vector<TestMessage> messages(1);
    messages[0].body.clear();
    for (int i = 1; i <= 35; ++i) messages[0].body += "Line " + std::to_string(i) + "\r";
    write_base(messages);
    start();
    view({}, [&] {
        EXPECT_EQ(text_row(7), padded("Line 1", grid_width));
        EXPECT_EQ(text_row(19), padded("Line 13", grid_width));
        EXPECT_EQ(attr(6, 7), 0x02);
    });
    // The first four keys must neither change the text nor beep; Ctrl-End then goes to the end of
    // it.
    view({'x', 'Q', key::del, key::f1, key::ctrl_end}, [&] {
        EXPECT_EQ(text_row(19), padded("Line 30", grid_width)) << "line 31 on is not shown";
        EXPECT_EQ(text_row(7), padded("Line 18", grid_width));
    });
    EXPECT_EQ(platform.beeps(), 0);
    EXPECT_EQ(platform.bells(), 0);
    EXPECT_EQ(ctx.grid.cells[30 * grid_width - grid_width], 'L');
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(ctx.grid.data()), 6), "Line 1");
}

TEST_F(ViewerTest, ScreenAndListAreRestoredAfterEsc) {
    write_base(numbered_messages(30));
    start();
    // Moves off the first message, so that a position reset to the start would be noticed.
    ASSERT_TRUE(handle_list_key(list(), key::down));
    const ScreenCells before = ctx.console.cells();
    const ListState list_before = ctx.list;
    // Viewing must not write: the header file is compared byte for byte afterwards.
    const auto header_file = file_bytes("pcplus.hdr");
    view({key::pgdn, 'a'}, [] {});
    expect_screen_as(before);
    EXPECT_EQ(ctx.list.current_message, list_before.current_message);
    EXPECT_EQ(ctx.list.top_message, list_before.top_message);
    EXPECT_EQ(file_bytes("pcplus.hdr"), header_file);
    // The row that held the Esc prompt must be blank again.
    EXPECT_EQ(row(24), std::string(80, ' '));
}

// No key is queued, since the viewer has to return on its own after the beep.
TEST_F(ViewerTest, EmptyBaseBeepsAndDrawsNothing) {
    write_base({});
    start();
    const ScreenCells before = ctx.console.cells();
    view_message(ctx);
    EXPECT_EQ(platform.beeps(), 1);
    EXPECT_TRUE(ctx.console.cells() == before);
}

TEST_F(ViewerTest, EmptyBodyShowsBlankText) {
    std::vector<TestMessage> messages(1);
    messages[0].body.clear();
    write_base(messages);
    start();
    view({}, [&] {
        // Every row of the text area is checked, so nothing of the list underneath may show
        // through.
        for (int r = 7; r <= 19; ++r) EXPECT_EQ(text_row(r), std::string(grid_width, ' '));
        EXPECT_EQ(row(3, 5, 12), " Msg: 1     ");
    });
}

// A text file cut short shows the part that is there and nothing of an earlier message.
TEST_F(ViewerTest, BodyCutShortShowsWhatWasRead) {
    std::vector<TestMessage> messages(2);
    messages[0].body = "An earlier message with a long text.";
    messages[1].body = "Short\rtext";
    write_base(messages);
    const auto size = std::filesystem::file_size(base_dir() / "pcplus.msg");
    // Message 2 is written last, so its text loses the final two bytes: "Short", a line break and
    // "te" remain.
    std::filesystem::resize_file(base_dir() / "pcplus.msg", size - 2);
    start();
    view({}, [] {});  // message 1 fills the grid first
    ASSERT_TRUE(handle_list_key(list(), key::down));
    view({}, [&] {
        // Comparing the full width also proves that the longer first line of message 1 is gone.
        EXPECT_EQ(text_row(7), padded("Short", grid_width));
        EXPECT_EQ(text_row(8), padded("te", grid_width));
        EXPECT_EQ(text_row(9), std::string(grid_width, ' '));
    });
}

TEST_F(ViewerTest, HeaderCutShortShowsItsFieldsAndNoText) {
    write_base(numbered_messages(2));
    start();
    // The record of message 2 loses its last 20 bytes (date and time) after the count.
    std::filesystem::resize_file(base_dir() / "pcplus.hdr", 2 * 128 - 20);
    ASSERT_TRUE(handle_list_key(list(), key::down));
    view({}, [&] {
        EXPECT_EQ(row(3, 5, 30), " Msg: 2      To: USER 2       ");
        // The 17 columns of date and time stay blank, as their bytes are missing.
        EXPECT_EQ(row(3, 58, 17), std::string(17, ' '));
        EXPECT_EQ(text_row(7), std::string(grid_width, ' '));
    });
}

}  // namespace

namespace {

// Right and Left step through the list in the same windows; the ends beep; on Esc the list
// shows the message last shown as Find leaves it.
TEST_F(ViewerTest, RightAndLeftShowTheNextAndPreviousMessage) {
    auto messages = numbered_messages(25);
    // Index 23 is message 24. Its sender is longer than that of message 25, so stepping to the
    // right would leave letters behind if the line were not cleared.
    messages[23].from = "A LONGER NAME THAN THE OTHERS";
    messages[24].body = std::string(40, 'z') + "\r" + std::string(30, '\r') + "last";
    write_base(messages);
    start();
    ASSERT_TRUE(handle_list_key(list(), key::end));
    ASSERT_TRUE(handle_list_key(list(), key::up));  // message 24
    script({[&] {
                EXPECT_EQ(row(4, 5, 50),
                          padded("           From: A LONGER NAME THAN THE OTHERS", 50));
            },
            key::right,
            [&] {
                EXPECT_EQ(row(3, 5, 12), " Msg: 25    ");
                EXPECT_EQ(row(4, 5, 50), padded("           From: JOHN DOE", 50)) << "no remnant";
                EXPECT_EQ(text_row(7), padded(std::string(40, 'z'), grid_width));
                EXPECT_EQ(platform.beeps(), 0);
            },
            key::ctrl_end, key::right,
            [&] {
                EXPECT_EQ(platform.beeps(), 1) << "the last message";
                EXPECT_EQ(row(3, 5, 12), " Msg: 25    ");
            },
            key::left, key::left,
            [&] {
                EXPECT_EQ(row(3, 5, 12), " Msg: 23    ");
                // The text of message 23 starts on the top row although Ctrl-End was pressed in
                // message 25: a scroll position is not carried to another message.
                EXPECT_EQ(text_row(7), padded("Body of message 23.", grid_width));
            },
            key::esc});
    EXPECT_EQ(view_message(ctx), ViewEnd::closed);
    EXPECT_TRUE(steps.empty());
    EXPECT_EQ(ctx.list.current_message, 23);
    // Message 23 was already visible on the list's page from 7 to 25. The list is redrawn all the
    // same, with the message last shown on its first row.
    EXPECT_EQ(ctx.list.top_message, 23);
    EXPECT_EQ(ctx.list.current_row, list_first_row);
    EXPECT_EQ(bar_row(), list_first_row);
    EXPECT_EQ(row(list_first_row, 3, 6), "   23 ");

    script({key::left, key::left, key::right, key::right, key::esc});
    view_message(ctx);
    EXPECT_EQ(ctx.list.top_message, 23) << "back where it started: the list stays";
    ASSERT_TRUE(handle_list_key(list(), key::home));
    script({key::left, key::esc});
    view_message(ctx);
    // One beep came from the last message and one from the first; Home itself added none.
    EXPECT_EQ(platform.beeps(), 2) << "the first message";
}

// Less-than goes to the message that the current one answers, greater-than goes the other way, and
// r ends the viewer with a request to reply to the message shown.
TEST_F(ViewerTest, AnsweredMessageAndBackAndReply) {
    auto messages = numbered_messages(6);
    messages[1].from = "ANN";
    messages[1].re = "Modem";
    messages[3].from = "BOB";
    messages[3].to = "ANN";
    // The number in front of the subject names the message answered, here message 2.
    messages[3].re = "(2)-Modem";
    messages[5].to = "BOB";
    messages[5].re = "(9)-Modem";  // a stale number: message 4 is BOB's of the subject
    write_base(messages);
    start();
    ASSERT_TRUE(handle_list_key(list(), key::end));
    // The path is 6, 4, 2, a beep, then 4, 6, a beep, and 4 again for the reply. The step from 6
    // to 4 cannot use the number, as the base has no message 9; it rests on the name BOB and the
    // subject Modem.
    script({'<', [&] { EXPECT_EQ(row(3, 5, 12), " Msg: 4     "); }, '<',
            [&] { EXPECT_EQ(row(3, 5, 12), " Msg: 2     "); }, '<',
            [&] { EXPECT_EQ(platform.beeps(), 1) << "message 2 answers nothing"; }, '>',
            [&] { EXPECT_EQ(row(3, 5, 12), " Msg: 4     "); }, '>',
            [&] { EXPECT_EQ(row(3, 5, 12), " Msg: 6     "); }, '>',
            [&] { EXPECT_EQ(platform.beeps(), 2); }, '<', 'r'});
    EXPECT_EQ(view_message(ctx), ViewEnd::reply);
    EXPECT_TRUE(steps.empty());
    // The list is left on message 4, the one to be answered, so the caller can take it from there.
    EXPECT_EQ(ctx.list.current_message, 4);
    EXPECT_EQ(bar_row(), list_first_row);
}

}  // namespace
