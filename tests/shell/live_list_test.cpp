// The main screen's list following messages appended by another program.
#include "shell/live_list.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "shell/menu_loop.h"
#include "support/program_fixture.h"

namespace {

struct LiveListTest : ProgramTest {
    /// Appends messages to the files behind the program's back, as a board does.
    void board_appends(int count) {
        // The new total starts from the count the program knows, so start() has to come first: 5
        // messages open and a count of 3 write a base of 8.
        auto all = numbered_messages(static_cast<int>(ctx.base.message_count) + count);
        write_base(all);
    }
    std::string list_row(int r) const { return row(r, list_left, list_width); }
};

TEST_F(LiveListTest, NewMessagesFillThePageAndKeepTheHighlight) {
    write_base(numbered_messages(5));
    start();
    // Down moves the highlight to message 2, so a list that wrongly went back to message 1 would
    // show.
    ASSERT_TRUE(handle_list_key(list(), key::down));
    board_appends(3);
    EXPECT_TRUE(follow_the_base(list()));
    EXPECT_EQ(ctx.base.message_count, 8);
    // With message 1 on the first list row, message 8 stands 7 rows below it.
    EXPECT_NE(list_row(list_first_row + 7).find("SUBJECT 8"), std::string::npos);
    EXPECT_EQ(ctx.list.current_message, 2);
    EXPECT_EQ(bar_row(), list_first_row + 1);
    EXPECT_FALSE(follow_the_base(list())) << "nothing new";
}

TEST_F(LiveListTest, AMarkSetElsewhereShowsOnThePageAndTheHighlightStays) {
    for (const int count : {5, 30}) {  // with room on the page, and a full page
        write_base(numbered_messages(count));
        start();
        ASSERT_TRUE(handle_list_key(list(), key::down));
        // Another instance (or papyron-util mark) sets message 2's Delete mark in place.
        const int fd = ::open(temp.path(header_file_name).c_str(), O_WRONLY);
        const std::uint8_t deleted = MSG_DELETED;
        // Records lie one after another from offset 0, so message 2 begins one record in and its
        // flags byte follows at flags_at. The file keeps its length, so the message count alone
        // cannot reveal this change.
        ASSERT_EQ(pwrite(fd, &deleted, 1, header_record_size + header_field::flags_at), 1);
        ::close(fd);
        EXPECT_TRUE(follow_the_base(list())) << count;
        EXPECT_EQ(row(list_first_row + 1, 78, 1), "D") << list_row(list_first_row + 1);
        EXPECT_EQ(bar_row(), list_first_row + 1);
        EXPECT_FALSE(follow_the_base(list())) << "nothing new";
        // Both rounds share one ctx, so the base is closed before the next start() opens the one
        // with 30 messages.
        close_message_base(ctx.base);
    }
}

TEST_F(LiveListTest, AFullPageStaysAsItIsAndEndFindsTheNewMessages) {
    write_base(numbered_messages(30));
    start();
    const std::string page = row(list_last_row);
    board_appends(2);
    // The new messages fall below a page that is already full, so there is nothing to redraw and
    // the answer is false.
    EXPECT_FALSE(follow_the_base(list()));
    EXPECT_EQ(row(list_last_row), page);
    // End goes to message 32, not 30, which shows that the key works with the count as it is now.
    EXPECT_TRUE(handle_list_key(list(), key::end));
    EXPECT_EQ(ctx.list.current_message, 32);
}

TEST_F(LiveListTest, AnEmptyListGetsItsFirstMessageAndBar) {
    write_base({});
    start();
    // Zero stands for no message at all; numbering starts at 1.
    EXPECT_EQ(ctx.list.top_message, 0);
    board_appends(1);
    EXPECT_TRUE(follow_the_base(list()));
    EXPECT_EQ(ctx.list.top_message, 1);
    EXPECT_EQ(ctx.list.current_message, 1);
    EXPECT_EQ(bar_row(), list_first_row);
}

TEST_F(LiveListTest, FilesReplacedElsewhereAreReopenedAndThePageDrawnAfresh) {
    write_base(numbered_messages(10));
    start();
    // Six Downs lead from message 1 to message 7, which is past the end of the 4 messages kept
    // below, so the highlight has to come back to message 4.
    for (int i = 0; i < 6; ++i) handle_list_key(list(), key::down);
    // Another program's Compress: new files at the paths, fewer messages.
    auto kept = numbered_messages(4);
    for (auto& message : kept) message.re = "KEPT " + message.re;
    TempBase other;
    other.write(kept);
    // Renaming over a path leaves handles already open on the old file, so the program has to
    // notice that the path now leads to another one.
    for (const char* name : {"pcplus.hdr", "pcplus.msg"})
        ASSERT_EQ(rename(other.path(name).c_str(), temp.path(name).c_str()), 0);
    EXPECT_TRUE(follow_the_base(list()));
    EXPECT_EQ(ctx.base.message_count, 4);
    EXPECT_EQ(ctx.list.current_message, 4);
    EXPECT_NE(list_row(list_first_row).find("KEPT SUBJECT 1"), std::string::npos);
    // Row five showed a message before; with four left it must be blanked, not just left undrawn.
    EXPECT_EQ(list_row(list_first_row + 4).find_first_not_of(' '), std::string::npos);
    EXPECT_EQ(bar_row(), list_first_row + 3);
}

}  // namespace

namespace {

TEST_F(LiveListTest, TheMainScreenShowsABoardsMessageWhileWaitingForAKey) {
    write_base(numbered_messages(3));
    start();
    int waits = 0;
    std::string page_at_second_wait;
    // Runs each time a wait for a key ends without one. The first time-out appends message 4; the
    // second copies its row as the platform shows it and then quits, so the list must have been
    // redrawn between the two.
    platform.on_time_up = [&] {
        if (++waits == 1) return board_appends(1);
        page_at_second_wait = platform.row_text(list_first_row + 3, list_left, list_width);
        platform.push_key('q');
    };
    run_menu_loop(ctx);
    EXPECT_NE(page_at_second_wait.find("SUBJECT 4"), std::string::npos) << page_at_second_wait;
    EXPECT_EQ(platform.delayed_ms(), 2000u) << "a look every second";
}

}  // namespace
