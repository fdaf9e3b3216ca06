#pragma once
// A whole program on the scripted platform over a message base in a temporary directory:
// build the base with add(), start the program with start(), push keys, read the screen.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "messages/context.h"
#include "messages/message_list.h"
#include "msgbase/header.h"
#include "screen/scripted_platform.h"
#include "shell/startup.h"
#include "support/screen_fixture.h"
#include "support/temp_base.h"

/// n ordinary messages: To "USER <i>", subject "SUBJECT <i>", a one-line body.
inline std::vector<TestMessage> numbered_messages(int n) {
    std::vector<TestMessage> messages(n);
    for (int i = 0; i < n; ++i) {
        messages[i].to = "USER " + std::to_string(i + 1);
        messages[i].from = "JOHN DOE";
        messages[i].re = "SUBJECT " + std::to_string(i + 1);
        messages[i].body = "Body of message " + std::to_string(i + 1) + ".";
    }
    return messages;
}

struct ProgramTest : ::testing::Test {
    TempBase temp;              // the message base, found through PCPLUS
    std::filesystem::path dir;  // an empty current directory
    std::filesystem::path old_cwd;
    ScriptedPlatform platform;
    Context ctx{platform};

    void SetUp() override {
        char pattern[] = "/tmp/papyron-test-XXXXXX";
        dir = mkdtemp(pattern);
        // The program looks in the current directory first: keep that one empty.
        old_cwd = std::filesystem::current_path();
        std::filesystem::current_path(dir);
    }
    void TearDown() override {
        close_message_base(ctx.base);
        std::filesystem::current_path(old_cwd);
        std::filesystem::remove_all(dir);
    }
    std::filesystem::path base_dir() const { return temp.dir(); }
    void write_base(const std::vector<TestMessage>& messages) { temp.write(messages); }
    /// Start-up as the program does it, on the base directory.
    void start() {
        std::string error;
        const std::string pcplus = base_dir().string();
        ASSERT_TRUE(start_program(ctx, pcplus.c_str(), error)) << error;
    }
    MessageList list() { return message_list(ctx); }
    std::string row(int r, int column = 1, int width = screen_columns) const {
        return console_row(ctx.console, r, column, width);
    }
    std::uint8_t attr(int column, int r) const { return ctx.console.cell(column, r).attr; }
    std::vector<std::uint8_t> file_bytes(const std::string& name) const {
        const std::string bytes = temp.bytes(name);
        return {bytes.begin(), bytes.end()};
    }
    /// The row of the highlight bar: the one list row painted in list_bar.
    int bar_row() const {
        int found = 0;
        for (int r = list_first_row; r <= list_last_row; ++r)
            if (attr(list_left, r) == ctx.colors.list_bar && attr(78, r) == ctx.colors.list_bar)
                found = found ? -1 : r;
        return found;
    }
};
