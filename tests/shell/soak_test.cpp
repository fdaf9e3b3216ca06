// The keystroke soak: random keys, weighted towards the keys the program acts on, through the
// whole program on the scripted platform over a generated base. After every key the list's
// state holds; at every menu prompt the fixed rows, the list page and the files on disk are
// what the operations done so far should have left. Quit restarts the program on the same
// base. PAPYRON_SOAK_KEYS sets the number of keys, PAPYRON_SOAK_SEED the seed to rerun.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "messages/context.h"
#include "messages/message_list.h"
#include "messages/message_list_internal.h"
#include "screen/scripted_platform.h"
#include "screen/services.h"
#include "shell/main_screen.h"
#include "shell/menu_loop.h"
#include "shell/startup.h"
#include "support/soak_keys.h"
#include "support/soak_model.h"

namespace {

constexpr const char* menu_prompt = "Select a message and a menu operation";
constexpr unsigned generated_messages = 300;
// Ending a run: this many keys at most to get back to the menu from wherever it stands.
constexpr unsigned max_ending_keys = 2000;

// An unset or empty variable gives the fallback. The text is read as decimal, and text that does
// not begin with a number gives 0.
std::uint64_t env_number(const char* name, std::uint64_t fallback) {
    const char* text = std::getenv(name);
    return text && *text ? std::strtoull(text, nullptr, 10) : fallback;
}

std::string trimmed(std::string text) {
    const auto first = text.find_first_not_of(' ');
    // All blanks, or nothing, must return here: the position npos would make substr throw.
    if (first == std::string::npos) return {};
    // For "  ab " the first letter is at 2 and the last at 3, so 3 - 2 + 1 = 2 characters are
    // kept.
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Sits between the platform and the program: it supplies each key and checks the program's state
// after it. It outlives the single program runs, so the key sequence, the counters and the model
// of the base carry on across restarts while ctx changes.
class Soak {
  public:
    Soak(std::uint64_t seed, std::uint64_t keys, const std::string& dir)
        : keys_(seed), total_(keys), model_(dir) {}

    ScriptedPlatform platform;
    // Not owned; the test sets it for each run of the program and clears it afterwards. The checks
    // read it, so keys may only flow while it is set.
    Context* ctx = nullptr;
    SoakModel& model() { return model_; }
    bool finished() const { return quit_for_good_; }
    std::uint64_t keys_sent() const { return sent_; }
    unsigned restarts = 0;
    std::uint64_t prompts = 0;  // keys read at the menu prompt

    /// The fixed rows as a fresh start draws them, to compare at every menu prompt.
    void take_fixed_rows() { fixed_ = ctx->console.cells(); }

    // Picks the key from the status row, as what makes sense depends on the prompt. The first
    // total_ keys are random; after that the ending keys lead back to the menu, and they are not
    // counted in sent_.
    KeyCode next_key() {
        const std::string status = status_text();
        if (sent_ < total_) {
            ++sent_;
            return keys_.next(status);
        }
        // The limit keeps a program stuck in some prompt from running the test for ever: the call
        // after 2000 ending keys throws.
        if (++ending_ > max_ending_keys)
            throw std::runtime_error("the program never came back to the menu");
        const KeyCode key = ending_key(status);
        // An ending key given at the menu prompt is taken to be the one that quits, so the test's
        // loop stops after this run instead of restarting.
        if (status == menu_prompt) quit_for_good_ = true;
        return key;
    }

    // The list's state is checked after every key, but the screen and the files only at the menu
    // prompt, where no operation is half done.
    void after_key(KeyCode key) {
        last_key_ = key;
        check_list_state();
        // ADD_FAILURE only records a fault and goes on, so the exception is what gets out of the
        // menu loop.
        if (::testing::Test::HasFailure()) throw std::runtime_error("soak stopped " + where());
        if (status_text() != menu_prompt) return;
        ++prompts;
        model_.check_disk(*ctx, where_);
        check_fixed_rows();
        check_list_rows();
        // One fault is enough: stop the run where it showed, not a flood of reports after.
        if (::testing::Test::HasFailure()) throw std::runtime_error("soak stopped " + where());
    }

    // A callable, so that the model can ask for the position when it has a fault to report. It
    // holds this object's address, so a Soak must not be copied or moved.
    const SoakModel::Where where_ = [this] { return where(); };
    std::string where() const {
        return "after " + std::to_string(sent_) + " keys (last key " + std::to_string(last_key_) +
               ")";
    }

  private:
    std::string status_text() const { return trimmed(platform.row_text(status_row)); }

    // With messages, 1 <= top <= current <= count must hold; in an empty base top and current are
    // both 0. This covers moments such as a Compress that removes the messages at the end of the
    // list.
    void check_list_state() {
        const ListState& s = ctx->list;
        const unsigned count = ctx->base.message_count;
        if (count == 0) {
            if (s.top_message != 0 || s.current_message != 0)
                ADD_FAILURE() << "no messages but top " << s.top_message << " current "
                              << s.current_message << " " << where();
            return;
        }
        if (!(1 <= s.top_message && s.top_message <= s.current_message &&
              s.current_message <= count))
            ADD_FAILURE() << "list state top " << s.top_message << " current " << s.current_message
                          << " count " << count << " " << where();
    }

    void check_fixed_rows() {
        const Console& c = ctx->console;
        // Compared as text only, since the highlight changes the attributes of this row as it
        // moves.
        if (platform.row_text(1) != menu_text) ADD_FAILURE() << "menu bar changed " << where();
        // The status row is left out because its text changes. The other rows must match in
        // character and attribute; columns count from 1 and the cells from 0, so in 80 columns row
        // 3, column 2 is cell 2 * 80 + 1 = 161.
        for (int row : {2, 3, 23, 25})
            for (int col = 1; col <= screen_columns; ++col)
                if (c.cell(col, row) != fixed_[(row - 1) * screen_columns + col - 1])
                    return (void)(ADD_FAILURE() << "fixed row " << row << " changed at column "
                                                << col << " " << where());
        for (int row = list_first_row; row <= list_last_row; ++row)
            for (int col : {1, 2, 79, 80})
                if (c.cell(col, row) != fixed_[(row - 1) * screen_columns + col - 1])
                    return (void)(ADD_FAILURE() << "MESSAGES frame changed at row " << row
                                                << " column " << col << " " << where());
    }

    // At the menu prompt the bar stands on current_row and the page shows the base's records.
    void check_list_rows() {
        const ListState& s = ctx->list;
        const unsigned count = ctx->base.message_count;
        if (count == 0) return;
        // With top 20 and current 30 the bar belongs 10 rows below list_first_row.
        const int expected_row = s.current_message - s.top_message + list_first_row;
        if (s.current_row != expected_row || s.current_row < list_first_row ||
            s.current_row > list_last_row)
            return (void)(ADD_FAILURE()
                          << "current row " << s.current_row << " top " << s.top_message
                          << " current " << s.current_message << " " << where());
        const Console& c = ctx->console;
        for (int row = list_first_row; row <= list_last_row; ++row) {
            // Both ends of the row must have the bar's attribute, so a bar drawn only in part does
            // not count as one.
            const bool bar = c.cell(list_left, row).attr == ctx->colors.list_bar &&
                             c.cell(list_left + list_width - 1, row).attr == ctx->colors.list_bar;
            // Tested on every row, so this catches a missing bar as well as a second one left
            // behind.
            if (bar != (row == s.current_row))
                return (void)(ADD_FAILURE() << "bar on row " << row << ", current row "
                                            << s.current_row << " " << where());
            const unsigned message = s.top_message + (row - list_first_row);
            // Rows past the last message must be blank over their full width.
            std::string expected(list_width, ' ');
            // The second bound protects the index below in case the model holds fewer messages
            // than the program counts; such a row is then expected blank and gets reported.
            if (message <= count && message <= model_.messages().size()) {
                // One character more than the row's width leaves room for the terminator, which is
                // not compared.
                char text[list_width + 1];
                format_list_row(model_.messages()[message - 1].record.data(), text);
                expected.assign(text, list_width);
            }
            std::string shown;
            for (int col = list_left; col < list_left + list_width; ++col)
                shown += static_cast<char>(c.cell(col, row).ch);
            if (shown != expected)
                return (void)(ADD_FAILURE()
                              << "row " << row << " shows \"" << shown << "\", message " << message
                              << " is \"" << expected << "\" " << where());
        }
    }

    SoakKeys keys_;
    std::uint64_t total_;
    std::uint64_t sent_ = 0;
    unsigned ending_ = 0;
    bool quit_for_good_ = false;
    KeyCode last_key_ = 0;
    ScreenCells fixed_{};
    SoakModel model_;
};

struct SoakTest : ::testing::Test {
    std::string dir;
    // Read when the fixture is made, before SetUp changes the directory.
    std::filesystem::path old_cwd = std::filesystem::current_path();
    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "papyron-soak-XXXXXX").string();
        // mkdtemp replaces the X's in the string itself, so dir can be copied from it only
        // afterwards.
        ASSERT_TRUE(mkdtemp(pattern.data()));
        dir = pattern;
        std::filesystem::current_path(dir);  // the program finds the files where it starts
    }
    void TearDown() override {
        // Goes back first, so that the process is not standing in the directory being removed.
        std::filesystem::current_path(old_cwd);
        std::filesystem::remove_all(dir);
    }
};

TEST_F(SoakTest, RandomKeysThroughTheWholeProgram) {
    const std::uint64_t keys = env_number("PAPYRON_SOAK_KEYS", 200000);
    const std::uint64_t seed = env_number("PAPYRON_SOAK_SEED", 1);
    std::printf("soak: %llu keys, PAPYRON_SOAK_SEED=%llu\n", static_cast<unsigned long long>(keys),
                static_cast<unsigned long long>(seed));
    // The base is generated from the same seed as the keys, so rerunning a seed brings back both.
    const std::string make_base = std::string(PAPYRON_BINARY_DIR) + "/make_base " + dir + " " +
                                  std::to_string(generated_messages) + " " + std::to_string(seed);
    ASSERT_EQ(std::system(make_base.c_str()), 0);

    const auto started = std::chrono::steady_clock::now();
    Soak soak(seed, keys, dir);
    // This test never queues a key, so each one the program reads is asked for here.
    soak.platform.on_keys_exhausted = [&] { return soak.next_key(); };
    soak.platform.on_key = [&](KeyCode key) { soak.after_key(key); };
    for (;;) {
        // Each pass is one run of the program with a fresh Context, as after a real restart; the
        // platform and the files stay as the last run left them.
        auto ctx = std::make_unique<Context>(soak.platform);
        std::string error;
        ASSERT_TRUE(start_program(*ctx, nullptr, error)) << error;
        soak.ctx = ctx.get();
        // Taken anew after each start, before any key can alter the screen.
        soak.take_fixed_rows();
        // Loaded only once. Later runs are compared with what the model worked out from the
        // operations, so a change lost or added across a restart shows; loading again would hide
        // it.
        if (soak.restarts == 0) soak.model().load(*ctx);
        soak.model().check_disk(*ctx, soak.where_);
        run_menu_loop(*ctx);
        shut_down_program(*ctx);
        // Cleared before the Context goes at the end of this pass.
        soak.ctx = nullptr;
        soak.model().check_files_parse(soak.where_);
        // Checked before the count goes up, so restarts leaves out the first run: three passes
        // give 2.
        if (soak.finished() || ::testing::Test::HasFailure()) break;
        ++soak.restarts;
    }
    soak.model().check_final(soak.where_);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const SoakModel::Counts& n = soak.model().counts();
    std::printf(
        "soak: %llu keys (%llu at the menu prompt) in %.1f s; %u restarts, %u saves, %u marks, %u "
        "compresses removing %u; "
        "%zu messages at the end\n",
        static_cast<unsigned long long>(soak.keys_sent()),
        static_cast<unsigned long long>(soak.prompts), seconds, soak.restarts, n.saves, n.marks,
        n.compresses, n.removed, soak.model().messages().size());
}

}  // namespace
