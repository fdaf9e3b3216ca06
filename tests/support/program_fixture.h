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
#include "msgbase/header.h"
#include "msgbase/message_list.h"
#include "screen/scripted_platform.h"
#include "shell/startup.h"
#include "support/screen_fixture.h"

/// A message for a test base: the texts and flags, and the body bytes.
struct TestMessage {
    std::uint16_t number = 0;  // 0: its position
    std::string to = "ALL";
    std::string from = "JOHN DOE";
    std::string re = "HELLO";
    std::uint8_t flags = 0;
    std::string body = "Hello there.";
    std::string date = "03/05/88";
    std::string time = "14:07:09";
};

template <std::size_t N>
void set_text(std::array<char, N>& field, const std::string& text) {
    field.fill(0);
    std::memcpy(field.data(), text.data(), std::min(text.size(), N - 1));
}

/// Writes pcplus.hdr and pcplus.msg into dir from the messages, bodies back to back.
inline void write_test_base(const std::filesystem::path& dir,
                            const std::vector<TestMessage>& messages) {
    std::ofstream hdr(dir / "pcplus.hdr", std::ios::binary | std::ios::trunc);
    std::ofstream msg(dir / "pcplus.msg", std::ios::binary | std::ios::trunc);
    std::uint32_t offset = 0;
    for (std::size_t i = 0; i < messages.size(); ++i) {
        const TestMessage& m = messages[i];
        MessageHeader h;
        h.number = m.number ? m.number : static_cast<std::uint16_t>(i + 1);
        h.body_offset = offset;
        h.body_length = static_cast<std::uint16_t>(m.body.size());
        h.flags = m.flags;
        set_text(h.to, m.to);
        set_text(h.from, m.from);
        set_text(h.re, m.re);
        set_text(h.date, m.date);
        set_text(h.time, m.time);
        const HeaderBytes bytes = encode_header(h);
        hdr.write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        msg.write(m.body.data(), static_cast<std::streamsize>(m.body.size()));
        offset += static_cast<std::uint32_t>(m.body.size());
    }
}

/// n ordinary messages: To "USER <i>", subject "SUBJECT <i>".
inline std::vector<TestMessage> numbered_messages(int n) {
    std::vector<TestMessage> messages(n);
    for (int i = 0; i < n; ++i) {
        messages[i].to = "USER " + std::to_string(i + 1);
        messages[i].re = "SUBJECT " + std::to_string(i + 1);
        messages[i].body = "Body of message " + std::to_string(i + 1) + ".";
    }
    return messages;
}

struct ProgramTest : ::testing::Test {
    std::filesystem::path dir;
    std::filesystem::path old_cwd;
    ScriptedPlatform platform;
    Context ctx{platform};

    void SetUp() override {
        char pattern[] = "/tmp/papyron-test-XXXXXX";
        dir = mkdtemp(pattern);
        // The program looks in the current directory first: keep that one empty.
        old_cwd = std::filesystem::current_path();
        std::filesystem::create_directory(dir / "cwd");
        std::filesystem::current_path(dir / "cwd");
        std::filesystem::create_directory(dir / "base");
    }
    void TearDown() override {
        close_message_base(ctx.base);
        std::filesystem::current_path(old_cwd);
        std::filesystem::remove_all(dir);
    }
    std::filesystem::path base_dir() const { return dir / "base"; }
    void write_base(const std::vector<TestMessage>& messages) {
        write_test_base(base_dir(), messages);
    }
    /// Start-up as the program does it, on the base directory.
    void start() {
        std::string error;
        const std::string pcplus = base_dir().string();
        ASSERT_TRUE(start_program(ctx, pcplus.c_str(), error)) << error;
    }
    MessageList list() { return {ctx.console, ctx.base, ctx.list, ctx.colors}; }
    std::string row(int r, int column = 1, int width = screen_columns) const {
        return console_row(ctx.console, r, column, width);
    }
    std::uint8_t attr(int column, int r) const { return ctx.console.cell(column, r).attr; }
    std::vector<std::uint8_t> file_bytes(const std::string& name) const {
        std::ifstream in(base_dir() / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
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
