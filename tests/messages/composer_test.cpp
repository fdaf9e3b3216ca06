/*
 * Checks the writing of a message from the header form to the message base, for Add and for Reply,
 * with the action menu, the list's move to the new message and the notices of a failed save. A
 * test writes a base, opens it with start() and queues keys and checks with script(). One call
 * such as add() or reply_message() then runs through form, editor and menu. The checks run between
 * the keys and see the screen as it is at that point. An empty steps afterwards proves that the
 * whole script was used.
 */
#include "messages/composer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "messages/composer_internal.h"
#include "messages/save_notice.h"
#include "messages/save_notice_internal.h"
#include "screen/services.h"
#include "shell/menu_loop.h"
#include "support/message_fixture.h"

namespace {

// record() and header_count() read pcplus.hdr itself, so they show what was written and not what
// ctx.base remembers. Screen rows and columns count from 1; row() takes the row first, attr() the
// column first.
struct ComposerTest : MessageTest {
    /// The header form's line n (1 to 3), columns 5 to 75.
    std::string form_line(int n) const { return row(2 + n, 5, 71); }
    // n must be from 1 to header_count(), since the copy does not check the end of the file.
    // Record 4, for example, begins after three whole records.
    MessageHeader record(unsigned n) const {
        const auto bytes = file_bytes("pcplus.hdr");
        HeaderBytes record{};
        std::copy_n(bytes.begin() + (n - 1) * header_record_size, header_record_size,
                    record.begin());
        return decode_header(record);
    }
    // The division rounds down, so a record cut short at the end is not counted.
    std::size_t header_count() const { return file_bytes("pcplus.hdr").size() / 128; }
    // No name, no subject and a blank for the private mark: the form then asks for all three.
    void add() { add_message(ctx, std::nullopt, std::nullopt, ' '); }
    // The range from + length must lie within bytes.
    std::string text_of(const std::vector<std::uint8_t>& bytes, std::size_t from,
                        std::size_t length) const {
        return std::string(bytes.begin() + static_cast<long>(from),
                           bytes.begin() + static_cast<long>(from + length));
    }
};

TEST_F(ComposerTest, AddFormLayoutAndSave) {
    write_base(numbered_messages(3));
    start();
    script({[&] {
                // The form starts in column 5 and its labels take 17 characters, so the fields
                // begin in column 22. The 37 columns for Re put "Private?" at column 59, and its
                // answer goes in column 69.
                EXPECT_EQ(form_line(1), padded(" Msg: 4      To: ", 71));
                EXPECT_EQ(form_line(2), padded("           From: SYSOP", 71));
                EXPECT_EQ(
                    form_line(3),
                    padded(std::string(13, ' ') + "Re: " + std::string(37, ' ') + "Private?", 71));
                EXPECT_EQ(status(), "Enter message information or press ESC to exit");
                EXPECT_TRUE(platform.cursor().visible);
                EXPECT_EQ(platform.cursor().column, 22);
                EXPECT_EQ(attr(22, 3), ctx.colors.field_text);
            },
            "john doe", key::enter,
            [&] {
                // The form turns small letters into capitals, and the record below holds them that
                // way.
                EXPECT_EQ(form_line(1).substr(17, 30), padded("JOHN DOE", 30));
                EXPECT_EQ(attr(22, 3), 0x02) << "a left field is shown in the window's colour";
            },
            "lunch", key::down, [&] { EXPECT_EQ(platform.cursor().column, 69); }, 'y',
            [&] {
                EXPECT_EQ(row(5, 69, 1), "Y");
                // The y alone ended the form: the editor is open without a further Enter.
                EXPECT_EQ(status(), "Press F1 for help");
            },
            "First paragraph.", key::enter, key::enter, "Second.", key::esc,
            [&] {
                EXPECT_EQ(status(), "Press C, S, or A");
                EXPECT_FALSE(platform.cursor().visible);
            },
            's'});
    add();
    EXPECT_TRUE(steps.empty());
    ASSERT_EQ(header_count(), 4u);
    EXPECT_EQ(ctx.base.message_count, 4);
    const MessageHeader h = record(4);
    EXPECT_EQ(h.number, 4);
    EXPECT_EQ(header_text(h.to), "JOHN DOE");
    EXPECT_EQ(header_text(h.from), "SYSOP");
    EXPECT_EQ(header_text(h.re), "LUNCH");
    EXPECT_EQ(h.flags, MSG_PRIVATE);
    EXPECT_EQ(header_text(h.date), "03/05/88");
    EXPECT_EQ(header_text(h.time), "14:07:09");
    // Each Enter is stored as one carriage return, so two of them make a blank line. None follows
    // the last line.
    const std::string body = "First paragraph.\r\rSecond.";
    const auto text = file_bytes("pcplus.msg");
    EXPECT_EQ(h.body_length, body.size());
    // The new body lies at the very end of the text file.
    EXPECT_EQ(h.body_offset + h.body_length, text.size());
    EXPECT_EQ(text_of(text, h.body_offset, h.body_length), body);
    EXPECT_EQ(ctx.list.current_message, 4);
    // Message 1 stands in row 4, so message 4 is in row 7.
    EXPECT_EQ(bar_row(), 7);
}

// Up, Tab and F10 in the Add form; the field reached is seen by the cursor.
TEST_F(ComposerTest, AddFormFieldMoves) {
    write_base(numbered_messages(1));
    start();
    // The inner lambda runs after cursor_at() has returned, so it must hold copies of column and
    // row; references would dangle.
    const auto cursor_at = [&](int column, int row) {
        return [=, this] {
            EXPECT_EQ(platform.cursor().column, column);
            EXPECT_EQ(platform.cursor().row, row);
        };
    };
    // Up from To goes round to Private?, and the next Up to Re. Tab after "ab" puts the cursor
    // back at column 22 with the text kept. After F10 jumps to Private?, Up leaves the cursor
    // there, though earlier in the script the same key led from there to Re.
    script({cursor_at(22, 3), key::up, cursor_at(69, 5), key::up, cursor_at(22, 5), "ab", key::tab,
            cursor_at(22, 5), [&] { EXPECT_EQ(row(5, 22, 3), "AB "); }, key::up, cursor_at(22, 3),
            key::f10, cursor_at(69, 5), key::up, cursor_at(69, 5), key::esc});
    add();
    EXPECT_TRUE(steps.empty());
    EXPECT_EQ(header_count(), 1u) << "Esc at Private? abandons the message";
    EXPECT_EQ(platform.beeps(), 0);
}

TEST_F(ComposerTest, EnterHeaderResults) {
    write_base({});
    start();
    struct Case {
        std::vector<KeyCode> keys;
        KeyCode result;
        std::uint8_t flags;
    };
    // The result tells the caller which key ended the form. An answer of n or Y counts as Enter,
    // while Down on Private? comes back as Down. Without an answer the message is not private.
    const Case cases[] = {
        {{key::esc}, key::esc, 0},
        {{key::enter, key::esc}, key::esc, 0},
        {{key::enter, key::enter, 'n'}, key::enter, 0},
        {{key::f10, 'Y'}, key::enter, MSG_PRIVATE},
        {{key::f10, key::down}, key::down, 0},
        {{key::f10, key::enter}, key::enter, 0},
    };
    for (const Case& c : cases) {
        for (KeyCode k : c.keys) platform.push_key(k);
        MessageHeader header;
        // enter_header() writes into a window that its caller has opened. The frame in columns 4
        // to 76 and rows 2 to 6 leaves the form's three lines inside.
        auto window = open_window(ctx.console, 4, 2, 76, 6, nullptr, 0, 1, 0x0A, 0x02);
        EXPECT_EQ(enter_header(ctx, header, std::nullopt, std::nullopt, ' '), c.result);
        close_window(ctx.console, std::move(window));
        EXPECT_EQ(header.flags, c.flags);
        // The number is set even if Esc ends the form: one more than the count, here 0 + 1.
        EXPECT_EQ(header.number, 1);
        // No key may be left over, so the form ended exactly at the last one.
        EXPECT_EQ(platform.keys_left(), 0u);
    }
}

TEST_F(ComposerTest, ReplySubjects) {
    const std::string s36 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    struct Case {
        std::uint16_t number;
        std::string re;
        std::string subject;
    };
    // A subject is cut at 36 characters with the prefix counted in: "(123)-" takes 6 and leaves
    // 30, "(65535)-" takes 8 and leaves 28. An older prefix is kept, so answers to answers nest.
    const Case cases[] = {
        {7, "MEETING", "(7)-MEETING"},
        {123, s36, "(123)-" + s36.substr(0, 30)},
        {5, s36, "(5)-" + s36.substr(0, 32)},
        {9, "(7)-MEETING", "(9)-(7)-MEETING"},
        {65535, s36, "(65535)-" + s36.substr(0, 28)},
    };
    for (const Case& c : cases) EXPECT_EQ(reply_subject(c.number, c.re), c.subject) << c.number;
}

TEST_F(ComposerTest, ReplyToAPrivateDeletedMessage) {
    std::vector<TestMessage> messages = numbered_messages(7);
    messages[6].from = "JOHN DOE";
    messages[6].re = "MEETING";
    messages[6].flags = MSG_PRIVATE | MSG_DELETED;
    write_base(messages);
    start();
    // Six Downs take the bar from message 1 to message 7.
    for (int i = 0; i < 6; ++i) handle_list_key(list(), key::down);
    script({[&] {
                // The fields come from the answered message, so the form is only shown. "Private"
                // stands there without its question mark, and the typed keys go straight into the
                // text.
                EXPECT_EQ(form_line(1), padded(" Msg: 8      To: JOHN DOE", 71));
                EXPECT_EQ(form_line(3), padded(std::string(13, ' ') +
                                                   "Re: " + padded("(7)-MEETING", 37) + "Private",
                                               71));
                EXPECT_EQ(status(), "Press F1 for help") << "no field is edited";
            },
            "Noted.", key::esc, 's'});
    reply_message(ctx);
    EXPECT_TRUE(steps.empty());
    const MessageHeader h = record(8);
    EXPECT_EQ(header_text(h.to), "JOHN DOE");
    EXPECT_EQ(header_text(h.from), "SYSOP");
    EXPECT_EQ(header_text(h.re), "(7)-MEETING");
    EXPECT_EQ(h.flags, MSG_PRIVATE) << "the deleted mark is not carried over";
}

TEST_F(ComposerTest, ReplyRefusals) {
    write_base({});
    start();
    // An empty base has no message to answer, so the call only beeps.
    reply_message(ctx);
    EXPECT_EQ(platform.beeps(), 1);
    // A header that cannot be read: nothing opens.
    write_base(numbered_messages(2));
    close_message_base(ctx.base);
    start();
    handle_list_key(list(), key::down);
    // The file is cut after start() has opened the base and the bar is on message 2. Record 1
    // stays whole, but only 60 of the 128 bytes of record 2 are left to read.
    std::filesystem::resize_file(base_dir() / "pcplus.hdr", 128 + 60);
    const ScreenCells before = ctx.console.cells();
    reply_message(ctx);
    EXPECT_EQ(platform.beeps(), 2);
    EXPECT_TRUE(ctx.console.cells() == before);
}

TEST_F(ComposerTest, ActionMenuKeys) {
    write_base({});
    start();
    // The highlight also covers the blank before the word, hence the look at column - 1.
    const auto selected = [&](int column) {
        return [=, this] {
            EXPECT_EQ(attr(column, 21), ctx.colors.action_selected_hot);
            EXPECT_EQ(attr(column - 1, 21), ctx.colors.action_selected);
        };
    };
    // The hot letters stand in columns 30, 40 and 46. Left from Continue goes round to Abort and
    // Right comes back. The x beeps and leaves the menu open with Save selected, so the Enter
    // after it returns S.
    script({[&] {
                EXPECT_EQ(row(20, 27, 27),
                          "\xC9\xCD\xCD\xCD\xCD\xCDMESSAGE ACTION\xCD\xCD\xCD\xCD\xCD\xCD\xBB");
                EXPECT_EQ(row(21, 28, 25), "  Continue  Save  Abort  ");
                EXPECT_EQ(attr(40, 21), ctx.colors.action_hot);
                EXPECT_EQ(attr(41, 21), ctx.colors.action_text);
                EXPECT_EQ(status(), "Press C, S, or A");
            },
            selected(30), key::left, selected(46), key::right, selected(30), key::right,
            selected(40), [&] { EXPECT_EQ(attr(30, 21), ctx.colors.action_hot); }, 'x',
            key::enter});
    EXPECT_EQ(message_action_menu(ctx), 'S');
    EXPECT_EQ(platform.beeps(), 1);
    // Each call starts with Continue selected, so Enter alone gives C and Left with Enter gives A.
    // Esc also means Continue, which keeps the text. The letters work in both cases and come back
    // as capitals.
    const std::pair<std::vector<KeyCode>, char> cases[] = {
        {{'c'}, 'C'}, {{key::esc}, 'C'},   {{'a'}, 'A'},
        {{'S'}, 'S'}, {{key::enter}, 'C'}, {{key::left, key::enter}, 'A'},
    };
    for (const auto& [keys, choice] : cases) {
        for (KeyCode k : keys) platform.push_key(k);
        EXPECT_EQ(message_action_menu(ctx), choice);
    }
}

TEST_F(ComposerTest, ContinueKeepsTheTextAndAbortWritesNothing) {
    write_base(numbered_messages(2));
    start();
    const auto files = file_bytes("pcplus.hdr");
    const ScreenCells before = ctx.console.cells();
    // Row 7, column 6 is the first cell of the text on the screen. After Continue the End key is
    // pressed so that " two" goes behind the draft.
    script({"Draft", key::esc, 'c', [&] { EXPECT_EQ(row(7, 6, 5), "Draft"); }, key::end, " two",
            key::esc, 'a'});
    reply_message(ctx);
    EXPECT_TRUE(steps.empty());
    EXPECT_EQ(file_bytes("pcplus.hdr"), files);
    // Abort leaves the text in ctx.grid; what it must not change is the files and the screen.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(ctx.grid.data()), 9), "Draft two");
    expect_screen_as(before);
}

// The terminal lost in the middle of a text: the text goes to dead.letter in the home
// directory, after what the file held, and the exception says so; the base is not touched.
TEST_F(ComposerTest, ALostTerminalKeepsTheTextInDeadLetter) {
    write_base(numbered_messages(2));
    start();
    const auto files = file_bytes("pcplus.hdr");
    const std::filesystem::path home = dir / "home";
    std::filesystem::create_directory(home);
    const char* old_home = std::getenv("HOME");
    // setenv() may change the string that getenv() pointed to, so the old value is copied first.
    const std::string saved_home = old_home ? old_home : "";
    setenv("HOME", home.c_str(), 1);
    // The temporary stream closes at the end of this statement, so the earlier letter is in the
    // file before add() appends to it.
    std::ofstream(home / "dead.letter") << "An earlier letter.\n";
    // As a step of the script this throws while a key is awaited, so the exception has to pass
    // through the editor and the composer to reach the test.
    const auto lose_terminal = [] { throw TerminalLost(true); };
    std::string note;
    script({"jane roe", key::enter, "lunch", key::enter, 'n', "First line.", key::enter,
            "Second line.", lose_terminal});
    // A plain try is used because the test needs the note of the exception that was caught.
    try {
        add();
        ADD_FAILURE() << "TerminalLost did not come through";
    } catch (const TerminalLost& lost) {
        note = lost.note();
    }
    // A blank text leaves nothing to keep.
    script({"joe", key::enter, "blank", key::enter, 'n', lose_terminal});
    // The header is filled in but the text is blank. The exception still comes through, and the
    // letter must not mention BLANK.
    EXPECT_THROW(add(), TerminalLost);
    if (old_home) setenv("HOME", saved_home.c_str(), 1);

    EXPECT_EQ(note, "the unsaved message was added to " + (home / "dead.letter").string());
    std::stringstream letter;
    letter << std::ifstream(home / "dead.letter").rdbuf();
    const std::string text = letter.str();
    // rfind() with position 0 asks whether the text starts this way. What follows on the From line
    // is not compared.
    EXPECT_EQ(text.rfind("An earlier letter.\nFrom papyron ", 0), 0u) << text;
    // The letter's lines end in newlines, not in the carriage returns of the base, and a blank
    // line closes the letter.
    EXPECT_NE(text.find("\nTo: JANE ROE\nFrom: SYSOP\nRe: LUNCH\n\nFirst line.\nSecond line.\n\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("BLANK"), std::string::npos);
    EXPECT_EQ(file_bytes("pcplus.hdr"), files);
    EXPECT_FALSE(std::filesystem::exists(base_dir() / "dead.letter"));
}

TEST_F(ComposerTest, BlankTextSavesAnEmptyBody) {
    write_base(numbered_messages(1));
    start();
    const auto text_before = file_bytes("pcplus.msg");
    // Reply asks for no fields, so the first Esc already leaves the empty text for the menu.
    script({key::esc, 's'});
    reply_message(ctx);
    EXPECT_EQ(record(2).body_length, 0);
    // The offset points to the end of the text file although no byte is added there.
    EXPECT_EQ(record(2).body_offset, text_before.size());
    EXPECT_EQ(file_bytes("pcplus.msg"), text_before);
}

// The list moves to the new message: empty base, a short page, a full page scrolled on.
TEST_F(ComposerTest, ListMovesToTheNewMessage) {
    struct Case {
        int messages;
        int scroll_downs;  // Down presses before Add
        std::uint16_t top;
        int bar;
    };
    // The list has 19 rows, 4 to 22. With 30 messages and the bar on the last, the top is 12.
    // Message 31 needs one row more, so the top becomes 13 and the bar stays in row 22.
    const Case cases[] = {{0, 0, 1, 4}, {5, 0, 1, 9}, {30, 29, 13, 22}};
    for (const Case& c : cases) {
        write_base(numbered_messages(c.messages));
        // The base of the round before must be closed before start() opens the new one.
        close_message_base(ctx.base);
        start();
        for (int i = 0; i < c.scroll_downs; ++i) handle_list_key(list(), key::down);
        if (c.messages == 30) {
            ASSERT_EQ(ctx.list.top_message, 12);
        }
        // F10 skips To and Re, n answers Private?, Esc leaves the text and s saves.
        script({key::f10, 'n', key::esc, 's'});
        add();
        EXPECT_EQ(ctx.list.current_message, c.messages + 1);
        EXPECT_EQ(ctx.list.top_message, c.top) << c.messages;
        EXPECT_EQ(bar_row(), c.bar) << c.messages;
        // The number is set right in five columns with a blank after it: three blanks, "31" and a
        // blank for message 31.
        EXPECT_EQ(row(c.bar, 3, 6),
                  padded(std::string(5 - std::to_string(c.messages + 1).size(), ' ') +
                             std::to_string(c.messages + 1),
                         6));
    }
}

// A reason with a long file name: the lines stay inside the screen, the name goes on on the
// next row rather than being cut, the screen comes back.
TEST_F(ComposerTest, SaveNoticeFitsTheScreen) {
    write_base({});
    start();
    const ScreenCells before = ctx.console.cells();
    // "(writing /" takes 10 of the 76 columns, so 66 of the d's fit on that row and the other 54
    // go on the next.
    const FileFailure error = call_failure(ENOSPC, "/" + std::string(120, 'd') + "/pcplus.msg");
    script({[&] {
                EXPECT_EQ(row(11).substr(2, 76),
                          padded("Message not saved: the disk is full.", 76));
                EXPECT_EQ(row(12).substr(2, 76), "(writing /" + std::string(66, 'd'));
                EXPECT_EQ(row(13).substr(2, 76), padded(std::string(54, 'd') + "/pcplus.msg)", 76));
                EXPECT_EQ(row(14).substr(2, 76), padded("Press any key", 76));
                // The box reaches from column 1 to column 80 in rows 10 to 15, with four rows of
                // text inside.
                EXPECT_EQ(row(10, 1, 1), "\xC9");
                EXPECT_EQ(row(15, 80, 1), "\xBC");
            },
            key::enter});
    show_notice(ctx.console, save_failure_look(ctx.colors), save_failure_text(error));
    expect_screen_as(before);
}

TEST_F(ComposerTest, FailedSaveTellsWhyAndKeepsTheText) {
    EXPECT_EQ(notice_headline(call_failure(ENOSPC, "/x/pcplus.msg")),
              "Message not saved: the disk is full.");
    EXPECT_EQ(notice_headline(refusal_failure(FileRefusal::base_full)),
              "Message not saved: the message base already holds 65,535 messages.");
    // A base that reached its 65,535 limit after the editor opened (a board wrote the rest):
    // the save is refused, the menu returns with the text.
    std::vector<TestMessage> messages(1);
    write_base(messages);
    // start() must come before the file grows: ctx.base then still counts one message, the editor
    // opens, and the refusal comes only at the save.
    start();
    // The count is taken from the file under the write lock: the file must be that long.
    ASSERT_EQ(truncate(temp.base.header_path.c_str(), off_t{max_message_count} * 128), 0);
    const auto header_file = file_bytes("pcplus.hdr");
    script({"Keep me", key::esc, 's',
            [&] {
                EXPECT_NE(row(11).find("Message not saved: the message base already holds "
                                       "65,535 messages."),
                          std::string::npos);
                EXPECT_NE(row(13).find("Press any key"), std::string::npos);
                EXPECT_EQ(status(), "Press any key");
            },
            ' ',
            [&] {
                // Any key closes the notice. The action menu is back with the text on the screen,
                // so the user could save again; here the script aborts.
                EXPECT_EQ(status(), "Press C, S, or A");
                EXPECT_EQ(row(7, 6, 7), "Keep me");
                EXPECT_EQ(row(11).find("Message not saved"), std::string::npos);
            },
            'a'});
    reply_message(ctx);
    EXPECT_TRUE(steps.empty());
    EXPECT_EQ(file_bytes("pcplus.hdr"), header_file);
    // A refused save leaves the list on its old message.
    EXPECT_EQ(ctx.list.current_message, 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(ctx.grid.data()), 7), "Keep me");
}

// A base already full when Add or Reply is pressed: the notice at once, no form (whose number
// would wrap to 0), nothing written, the screen as it was.
TEST_F(ComposerTest, AddOnAFullBaseIsRefusedAtOnce) {
    write_base(numbered_messages(1));
    // Here the file grows before start(), so the count is at its limit as soon as the base is
    // open. In the test above it is reached only at the save.
    ASSERT_EQ(truncate(temp.base.header_path.c_str(), off_t{max_message_count} * 128), 0);
    start();
    ASSERT_EQ(ctx.base.message_count, max_message_count);
    const auto header_file = file_bytes("pcplus.hdr");
    const ScreenCells before = ctx.console.cells();
    // The unary plus turns each lambda into a plain function pointer. Two lambdas have different
    // types, and the list needs one common type.
    for (const auto& operation :
         {+[](Context& c) { reply_message(c); },
          +[](Context& c) { add_message(c, std::nullopt, std::nullopt, ' '); }}) {
        script({[&] {
                    EXPECT_NE(row(11).find("the message base already holds 65,535 messages."),
                              std::string::npos);
                    EXPECT_EQ(row(3).find("Msg:"), std::string::npos) << row(3);
                },
                ' '});
        operation(ctx);
        EXPECT_TRUE(steps.empty());
        // This holds after each operation, so Add begins with the same screen that Reply did.
        expect_screen_as(before);
    }
    EXPECT_EQ(file_bytes("pcplus.hdr"), header_file);
}

// The menu's V, R and A reach the operations; after a save the loop's bar row follows.
TEST_F(ComposerTest, MenuLetters) {
    write_base(numbered_messages(20));
    start();
    // V opens message 1 and Esc leaves it. R answers message 1 and saves number 21, then A adds
    // number 22. One letter is typed as a capital to show that the menu takes both cases.
    script({'v', key::esc, 'r', "Re.", key::esc, 's',
            [&] { EXPECT_EQ(status(), "Select a message and a menu operation"); }, 'A', key::f10,
            'n', key::esc, 's', 'q'});
    run_menu_loop(ctx);
    EXPECT_TRUE(steps.empty());
    EXPECT_EQ(ctx.base.message_count, 22);
    EXPECT_EQ(header_text(record(21).re), "(1)-SUBJECT 1");
    EXPECT_EQ(ctx.list.current_message, 22);
    // With 22 messages on 19 rows the last page starts at message 4, and the newest stands in the
    // bottom row, 22.
    EXPECT_EQ(ctx.list.top_message, 4);
    // The loop's own row must agree with the bar on the screen, or the next key would move from
    // the wrong place.
    EXPECT_EQ(ctx.list.current_row, 22);
    EXPECT_EQ(bar_row(), 22);
    EXPECT_EQ(platform.beeps(), 0);
}

}  // namespace
