// search over a base larger than the window its bodies are read through, in file order and
// in reverse order, against a plain line-by-line search of every message.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "util/util_fixture.h"

namespace {

constexpr unsigned messages = 1500;  // about 2 MB of text: the bodies span several windows

std::string random_body(std::mt19937& random) {
    static const char* words[] = {"modem", "Board", "sysop", "baud", "ZMODEM", "file", "the", "x"};
    std::string body;
    while (body.size() < 1400) {
        body += words[random() % 8];
        body += random() % 9 == 0 ? '\r' : ' ';
    }
    return body;
}

/// The positions whose lines hold the word, letters of either case alike, the slow way.
std::vector<int> plain_search(const std::vector<TestMessage>& base, const std::string& word) {
    std::vector<int> positions;
    auto same = [](char a, char b) {
        return std::toupper(static_cast<unsigned char>(a)) ==
               std::toupper(static_cast<unsigned char>(b));
    };
    for (std::size_t i = 0; i < base.size(); ++i) {
        TextGrid grid;
        load_body(grid, reinterpret_cast<const std::uint8_t*>(base[i].body.data()),
                  base[i].body.size());
        for (int line = 0; line < grid_lines; ++line) {
            const auto* start = reinterpret_cast<const char*>(grid.data()) + line * grid_width;
            const std::string text(start, grid_width);
            if (std::search(text.begin(), text.end(), word.begin(), word.end(), same) !=
                text.end()) {
                positions.push_back(static_cast<int>(i + 1));
                break;
            }
        }
    }
    return positions;
}

std::vector<int> util_search(TempBase& temp, const std::string& word) {
    const UtilRun run = run_util_on({"search", "--json", "--in", "body", "-d", temp.dir(), word});
    std::vector<int> positions;
    const auto doc = json_of(run);
    for (const auto& message : doc["messages"]) positions.push_back(message["position"]);
    return positions;
}

TEST(UtilSearch, AgreesWithAPlainSearchAcrossWindowsInEitherOrder) {
    std::mt19937 random(12);
    std::vector<TestMessage> base(messages);
    for (auto& message : base) message.body = random_body(random);
    base[700].body += " needle in the middle";
    base[1499].body += "needle at the end";
    TempBase in_order;
    in_order.write(base);
    // The same messages with their bodies stored last first: no body follows the one before.
    TempBase reversed;
    std::string headers, texts;
    std::uint32_t end = 0;
    for (const auto& message : base) end += static_cast<std::uint32_t>(message.body.size());
    for (unsigned i = 0; i < messages; ++i) {
        end -= static_cast<std::uint32_t>(base[i].body.size());
        const HeaderBytes record = encode_header(TempBase::header_of(base[i], i + 1, end));
        headers.append(record.begin(), record.end());
    }
    for (unsigned i = messages; i-- > 0;) texts += base[i].body;
    reversed.write_file(header_file_name, headers);
    reversed.write_file(text_file_name, texts);
    for (const char* word : {"needle", "zmodem", "board sysop", "modem baud", "qqq"}) {
        const auto expected = plain_search(base, word);
        EXPECT_EQ(util_search(in_order, word), expected) << word;
        EXPECT_EQ(util_search(reversed, word), expected) << word;
    }
}

TEST(UtilJson, TextsThatNeedEscapesStayValidJson) {
    TempBase temp;
    temp.write({{.to = "say \"hi\"", .from = "back\\slash", .re = "tab\there", .body = "x"}});
    const auto doc = json_of(run_util_on({"list", "--json", "-d", temp.dir()}));
    const auto& m = doc["messages"][0];
    EXPECT_EQ(m["to"], "say \"hi\"");
    EXPECT_EQ(m["from"], "back\\slash");
    EXPECT_EQ(m["subject"], "tab\u25CBhere");  // a tab is its glyph, never a control
}

}  // namespace
