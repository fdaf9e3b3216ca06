// A JSON string read sixteen bytes at a time where it can be: whatever ends the plain run
// (a quote, an escape, a byte of UTF-8, a control character) is found at every place
// around a block of sixteen, and the text comes out whole.
#include "util/json_stream.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

#include "support/temp_base.h"

namespace {

/// The one string a document holds.
struct OneString : JsonEvents {
    std::string text;
    void null() override {}
    void boolean(bool) override {}
    void number_integer(std::int64_t) override {}
    void number_unsigned(std::uint64_t) override {}
    void number_float(double) override {}
    void string(std::string& value) override { text = value; }
    void key(std::string&) override {}
    void start_object() override {}
    void end_object() override {}
    void start_array() override {}
    void end_array() override {}
};

/// The string of the document, or nothing where it is refused.
std::optional<std::string> string_read(const TempBase& dir, const std::string& document) {
    std::ofstream(dir.path("doc.json"), std::ios::binary | std::ios::trunc) << document;
    InputStream input(dir.path("doc.json"));
    OneString events;
    try {
        read_json_stream(input, events, 1 << 20);
    } catch (const JsonStreamError&) {
        return std::nullopt;
    }
    return events.text;
}

TEST(JsonStream, WhatEndsAPlainRunIsFoundAtEveryPlace) {
    const TempBase dir;
    const std::pair<std::string, std::optional<std::string>> specials[] = {
        {"\\\"", "\""},   {"\\\\", "\\"},         {"\\u00e9", "\xc3\xa9"}, {"\xc3\xa9", "\xc3\xa9"},
        {"\x7f", "\x7f"}, {"\x01", std::nullopt}, {"\xff", std::nullopt}};
    for (const auto& [written, read] : specials)
        for (std::size_t before = 0; before <= 34; ++before) {
            const std::string plain(before, 'a'), after = "bcdefghijklmnopqrst";
            const auto got = string_read(dir, "\"" + plain + written + after + "\"");
            if (read)
                EXPECT_EQ(got, plain + *read + after) << before << " " << written;
            else
                EXPECT_FALSE(got) << before << " " << written;
        }
    // A string that ends its input without its closing quote.
    EXPECT_FALSE(string_read(dir, "\"" + std::string(40, 'a')));
}

}  // namespace
