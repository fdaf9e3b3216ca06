#include "screen/terminal_input.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <string_view>
#include <thread>

namespace {

// The input read from a pipe, as it would be from a terminal.
struct TerminalInputTest : ::testing::Test {
    int ends[2] = {-1, -1};
    void SetUp() override { ASSERT_EQ(pipe(ends), 0); }
    void TearDown() override {
        if (ends[0] >= 0) close(ends[0]);
        close_writer();
    }
    void send(std::string_view bytes) const {
        ASSERT_EQ(write(ends[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    void close_writer() {
        if (ends[1] >= 0) close(ends[1]);
        ends[1] = -1;
    }
    // The next key, or 0 when the next event is not a key.
    static KeyCode next_key(TerminalInput& input) {
        KeyCode key = 0;
        return input.next(key) == TerminalInput::Event::key ? key : 0;
    }
};

TEST_F(TerminalInputTest, KeysComeInOrderThenTheEnd) {
    TerminalInput input(ends[0], make_key_table({}));
    send("a\033[Ab\033");
    close_writer();
    EXPECT_EQ(next_key(input), 'a');
    EXPECT_EQ(next_key(input), key::up);
    EXPECT_EQ(next_key(input), 'b');
    EXPECT_EQ(next_key(input), key::esc);  // nothing more can come: Esc as it stands
    KeyCode key = 0;
    EXPECT_EQ(input.next(key), TerminalInput::Event::gone);
    EXPECT_EQ(input.next(key), TerminalInput::Event::gone);  // and stays gone
}

TEST_F(TerminalInputTest, ASequenceSplitBetweenReadsIsOneKey) {
    // A long delay, so that a busy machine's late writer still comes within it.
    TerminalInput input(ends[0], make_key_table({}), 5000);
    send("\033[1;");
    std::thread rest([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        send("5Fz");
    });
    EXPECT_EQ(next_key(input), key::ctrl_end);
    EXPECT_EQ(next_key(input), 'z');
    rest.join();
}

TEST_F(TerminalInputTest, ALoneEscWaitsOnlyTheEscDelay) {
    TerminalInput input(ends[0], make_key_table({}));
    send("\033");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(next_key(input), key::esc);
    // Generous: the delay is 25 ms, a busy machine may take longer, a stall would be forever.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

// A look that may not wait (a job's pauses ask for Esc so) still takes what the terminal sent:
// before, a time of 0 ended the look before a byte was read, and Esc never stopped the wait.
TEST_F(TerminalInputTest, ALookThatMayNotWaitStillTakesTheKeysSent) {
    TerminalInput input(ends[0], make_key_table({}));
    KeyCode key = 0;
    EXPECT_EQ(input.next(key, 0), TerminalInput::Event::time_up);
    send("x\033");
    EXPECT_EQ(input.next(key, 0), TerminalInput::Event::key);
    EXPECT_EQ(key, 'x');
    EXPECT_EQ(input.next(key, 0), TerminalInput::Event::key);
    EXPECT_EQ(key, key::esc);
    EXPECT_EQ(input.next(key, 0), TerminalInput::Event::time_up);
}

TEST_F(TerminalInputTest, TheTimerRunsWhileWaitingForAKey) {
    TerminalInput input(ends[0], make_key_table({}));
    bool ran = false;
    input.after(
        10, [](void* flag) { *static_cast<bool*>(flag) = true; }, &ran);
    std::thread later([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        send("k");
    });
    EXPECT_EQ(next_key(input), 'k');
    EXPECT_TRUE(ran);
    later.join();
}

// A hang-up, SIGTERM and SIGQUIT end the input (the keys before it still read), so that the
// program keeps what is unsaved before it ends with the signal.
TEST_F(TerminalInputTest, ASignalThatEndsTheProgramEndsTheInput) {
    for (const int signal_number : {SIGHUP, SIGTERM, SIGQUIT}) {
        {
            TerminalInput input(ends[0], make_key_table({}));
            send("q");
            raise(signal_number);  // blocked while the input is open: it becomes an event
            EXPECT_EQ(next_key(input), 'q');
            KeyCode key = 0;
            EXPECT_EQ(input.next(key), TerminalInput::Event::gone);
            EXPECT_EQ(input.hung_up(), signal_number == SIGHUP);
            EXPECT_EQ(input.told_to_end(), signal_number == SIGHUP ? 0 : signal_number);
        }
        // The signal stays blocked for the program's last words; the test takes it back.
        sigset_t ending;
        sigemptyset(&ending);
        sigaddset(&ending, signal_number);
        sigprocmask(SIG_UNBLOCK, &ending, nullptr);
    }
}

}  // namespace
