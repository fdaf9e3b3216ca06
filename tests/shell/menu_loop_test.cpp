/*
 * Drives the menu loop with scripted keys and judges it by screen cells, attributes, beeps and the
 * bytes in the header file. Most tests write a base, call start() and then feed keys to
 * run_menu_loop, which returns once Q is chosen, so each key script has to end there. The start-up
 * test instead makes its own Context and goes through run_program, to cover the screen mode and
 * what is restored at exit. The last test changes the files from a second MessageBase while the
 * program has them open.
 */
#include "shell/menu_loop.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "msgbase/compress_files.h"
#include "screen/services.h"
#include "shell/main_screen.h"
#include "support/program_fixture.h"

namespace {

struct MenuTest : ProgramTest {
    // The highlighted menu item, read from the screen's attributes.
    int highlighted() const {
        // Gives the item's index, -1 when none is highlighted and -2 when more than one is, so a
        // highlight left behind fails the comparison too.
        int found = -1;
        for (int i = 0; i < menu_items; ++i)
            if (attr(ctx.item_column[i] + 1, 1) == ctx.colors.menu_selected_hot)
                found = found == -1 ? i : -2;
        return found;
    }
    void run(std::initializer_list<KeyCode> keys) {
        platform.push_keys(keys);
        run_menu_loop(ctx);
    }
};

TEST_F(MenuTest, MainScreenLayout) {
    write_base(numbered_messages(3));
    start();
    EXPECT_EQ(row(1), menu_text);
    EXPECT_EQ(row(2, 37, 8), "MESSAGES");
    EXPECT_EQ(row(3, 3, 76), std::string("Msg # ") + "       To      " + " " + "      From     " +
                                 " " + "       Re       " + " " + "  Date  " + " " + "  Time  " +
                                 " P D");
    EXPECT_EQ(attr(3, 3), 0x0F);
    EXPECT_EQ(attr(1, 25), 0x03);
    EXPECT_EQ(row(25, 19, 7), "PAPYRON");
    EXPECT_EQ(row(23, 1, 1), "\xC8");
    // Help highlighted: columns 4 to 9, the H in column 5.
    for (int c = 4; c <= 9; ++c)
        EXPECT_EQ(attr(c, 1), c == 5 ? ctx.colors.menu_selected_hot : ctx.colors.menu_selected);
    EXPECT_EQ(attr(3, 1), ctx.colors.menu_bar);
    EXPECT_EQ(attr(10, 1), ctx.colors.menu_bar);
    EXPECT_EQ(attr(12, 1), ctx.colors.menu_hot);
    const int expected_columns[menu_items] = {4, 11, 18, 26, 32, 41, 51, 58, 69};
    for (int i = 0; i < menu_items; ++i) EXPECT_EQ(ctx.item_column[i], expected_columns[i]);
    EXPECT_EQ(bar_row(), 4);
}

// The highlight has to be looked at between keys, so the checks sit in the callback that supplies
// the next key once the queue is empty. Left from Help must reach Quit, and Right from there must
// reach Help again.
TEST_F(MenuTest, HighlightWrapsBothWays) {
    write_base(numbered_messages(3));
    start();
    platform.on_key = [&](KeyCode) {};
    platform.push_keys({key::left});
    platform.on_keys_exhausted = [&]() -> KeyCode {
        EXPECT_EQ(highlighted(), menu_quit);
        platform.on_keys_exhausted = [&]() -> KeyCode {
            EXPECT_EQ(highlighted(), 0) << "Right from Quit wraps to Help";
            platform.on_keys_exhausted = nullptr;
            return 'q';
        };
        return key::right;
    };
    run_menu_loop(ctx);
    EXPECT_EQ(platform.beeps(), 0);
    // The letter q moves the highlight to Quit as well as choosing it.
    EXPECT_EQ(ctx.menu_item, menu_quit);
}

TEST_F(MenuTest, UnknownKeysBeepAndLowerCaseQuits) {
    write_base(numbered_messages(3));
    start();
    run({key::esc, key::tab, '7', 'q'});
    // One beep each for Esc, Tab and 7, none for q.
    EXPECT_EQ(platform.beeps(), 3);
    EXPECT_EQ(highlighted(), menu_quit);
    EXPECT_EQ(platform.row_text(24).substr(21, 37), "Select a message and a menu operation");
    EXPECT_EQ(platform.attr_at(1, 24), 0x70);
}

TEST_F(MenuTest, EnterRunsTheHighlightedItem) {
    write_base(numbered_messages(3));
    start();
    // Right five times: Private; Enter marks the current message private.
    run({key::right, key::right, key::right, key::right, key::right, key::enter, 'Q'});
    EXPECT_EQ(row(4, 76, 1), "P");
    // The flags are byte 8 of a record, and message 1's record starts the file.
    EXPECT_EQ(file_bytes("pcplus.hdr")[8], MSG_PRIVATE);
}

TEST_F(MenuTest, LettersMoveTheHighlightAndListKeysPassThrough) {
    write_base(numbered_messages(30));
    start();
    run({key::down, key::down, 'd', key::pgdn, key::end, 'q'});
    // Two Downs make message 3 current; its record starts at 2 * 128 = 256, so its flags are byte
    // 264.
    EXPECT_EQ(file_bytes("pcplus.hdr")[2 * 128 + 8], MSG_DELETED);
    EXPECT_EQ(ctx.list.current_message, 30);
    // The page top is message 20 here: 30 - 20 rows below the first list row, 4, gives 14.
    EXPECT_EQ(ctx.list.current_row, 14);
}

// One start-up case: the mode the terminal is in, the mode the program should run in, and the mode
// switches expected in order. Starting in mode 2 gives {3, 2}: over to 3, then back at exit. Modes
// 3 and 7 are kept, so their lists are empty.
struct ModeCase {
    int start_mode;
    int screen_mode;
    std::vector<int> mode_changes;
};

// GoogleTest finds this by its name and uses it to describe the parameter in reports.
void PrintTo(const ModeCase& c, std::ostream* os) {
    *os << "started in mode " << c.start_mode;
}

struct StartupModeTest : ProgramTest, ::testing::WithParamInterface<ModeCase> {};

TEST_P(StartupModeTest, ModeColourAndShutdown) {
    const ModeCase& c = GetParam();
    platform.set_startup_attribute(0x1E);
    platform.set_mode(c.start_mode);
    Context fresh(platform);  // the console reads the start-up attribute when it is made
    std::string error;
    const std::string pcplus = base_dir().string();
    platform.push_keys({' ', 'q'});  // past the notice of the empty base made, then Quit
    ASSERT_TRUE(run_program(fresh, pcplus.c_str(), error)) << error;
    EXPECT_EQ(fresh.screen_mode, c.screen_mode);
    // Mode 3 gets the colour attribute; mode 7 gets plain 0x07.
    EXPECT_EQ(fresh.colors.list_text, c.screen_mode == 3 ? 0x6E : 0x07);
    EXPECT_EQ(platform.mode_changes(), c.mode_changes);
    EXPECT_EQ(platform.cell(40, 12).ch, ' ') << "the screen was cleared at exit";
    // The cleared screen takes the attribute set before the Context was made, not one of the
    // program's colours.
    EXPECT_EQ(platform.cell(40, 12).attr, 0x1E);
    EXPECT_TRUE(platform.cursor().visible);
}

INSTANTIATE_TEST_SUITE_P(Modes, StartupModeTest,
                         ::testing::Values(ModeCase{3, 3, {}}, ModeCase{7, 7, {}},
                                           ModeCase{2, 3, {3, 2}}),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // mode's number is joined on directly.
                             return "StartedInMode" + std::to_string(info.param.start_mode);
                         });

TEST_F(MenuTest, AWriteThatFailsAfterAnotherInstancesCompressRedrawsThePage) {
    auto messages = numbered_messages(3);
    // Gives Compress a message to remove; messages 2 and 3 then become 1 and 2.
    messages[0].flags = MSG_DELETED;
    write_base(messages);
    start();
    // Another instance compresses (message 1 goes); then the base holds its largest count.
    MessageBase other = ctx.base;
    FileFailure error;
    ASSERT_TRUE(open_message_base(other, error)) << error.reason();
    const CompressOutcome outcome = compress_files(other);
    ASSERT_EQ(outcome.result, CompressResult::compressed) << outcome.failure.reason();
    close_message_base(other);
    // Lengthens the header file to max_message_count records; the added ones read as zeros. No
    // room is left for the Save to append to.
    ASSERT_EQ(truncate(other.header_path.c_str(), off_t{max_message_count} * 128), 0);
    // The page still shows the old message 1, as the program has not looked at the files since.
    ASSERT_NE(row(4).find("    1 USER 1 "), std::string::npos);

    // The Save finds the new files and is refused; after Abandon the page shows those files.
    run({'a', 'x', key::enter, 'y', key::enter, 'n', 'z', key::esc, 's', ' ', 'a', 'q'});
    EXPECT_EQ(ctx.base.replaced_count, 1u);
    // Equal to replaced_count, so the page was drawn after the files were reopened.
    EXPECT_EQ(ctx.list.drawn_replaced_count, 1u);
    EXPECT_NE(row(4).find("    1 USER 2 "), std::string::npos) << row(4);
    EXPECT_EQ(bar_row(), list_first_row);
}

}  // namespace
