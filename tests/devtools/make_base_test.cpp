// The base generator writes a sound, varied base, the same one for the same seed.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "msgbase/body.h"
#include "msgbase/message_base.h"
#include "support/temp_base.h"

namespace {

// Runs the generator through the shell, so arguments may carry redirections, and returns the raw
// status of std::system. The tests do no more than compare it with zero.
int make_base(const std::string& arguments) {
    std::string command = std::string(PAPYRON_BINARY_DIR) + "/make_base " + arguments;
    return std::system(command.c_str());
}

// Lower-case letters are what fails a text: digits, blanks and punctuation pass. An empty text
// fails too, so a header without a name does not slip through.
bool upper_case(std::string_view text) {
    for (char c : text)
        if (std::islower(static_cast<unsigned char>(c))) return false;
    return !text.empty();
}

// A 9 in form stands for one digit and any other character for itself: "07/14/88" fits "99/99/99",
// "7/14/88" does not. The sizes are compared first because the loop indexes text by positions of
// form.
bool has_form(std::string_view text, std::string_view form) {
    if (text.size() != form.size()) return false;
    for (std::size_t i = 0; i < form.size(); ++i)
        if (form[i] == '9' ? !std::isdigit(static_cast<unsigned char>(text[i]))
                           : text[i] != form[i])
            return false;
    return true;
}

TEST(MakeBase, WritesASoundVariedBase) {
    TempBase temp;
    ASSERT_EQ(make_base(temp.dir() + " 400 9"), 0);
    temp.open();
    ASSERT_EQ(temp.base.message_count, 400);

    // The sum of the body lengths so far. Every header must point at exactly this offset, so the
    // bodies lie end to end, without gap or overlap, and the sum ends as the size of the text
    // file.
    std::uint32_t offset = 0;
    int private_count = 0, deleted_count = 0, sysop_count = 0, saved_cr_count = 0;
    for (unsigned n = 1; n <= 400; ++n) {
        SCOPED_TRACE(n);
        HeaderBytes bytes;
        ASSERT_TRUE(read_header(temp.base, n, bytes));
        MessageHeader header = decode_header(bytes);
        EXPECT_EQ(header.number, n);
        EXPECT_EQ(header.body_offset, offset);
        offset += header.body_length;
        EXPECT_TRUE(upper_case(header_text(header.to)) && upper_case(header_text(header.from)));
        EXPECT_TRUE(has_form(header_text(header.date), "99/99/99"));
        EXPECT_TRUE(has_form(header_text(header.time), "99:99:99"));
        private_count += (header.flags & MSG_PRIVATE) != 0;
        deleted_count += (header.flags & MSG_DELETED) != 0;
        sysop_count += header_text(header.from) == "SYSOP" || header_text(header.to) == "SYSOP";

        // The spare byte keeps the buffer non-empty for a body of length 0; the string made from
        // it leaves that byte out.
        std::vector<std::uint8_t> body(header.body_length + 1u);
        ASSERT_TRUE(read_body(temp.base, header.body_offset, header.body_length, body.data()));
        std::string text(body.begin(), body.end() - 1);
        // Counts bodies whose first 69 characters hold no carriage return, though the text goes on
        // past 68.
        saved_cr_count += text.size() > 68 && text.substr(0, 69).find('\r') == std::string::npos;
        // Ordinary lines stay under 67 columns; only the deliberate long lines fill all 68.
        TextGrid grid;
        load_body(grid, body.data(), header.body_length);
        for (int line = 0; line < grid_lines; ++line) {
            const std::uint8_t* cell = grid.data() + line * grid_width;
            // A character in column 66 is allowed only if column 67 is filled as well, so a line
            // that ends at exactly 67 characters fails.
            EXPECT_TRUE(cell[66] == ' ' || cell[67] != ' ') << "line " << line;
        }
    }
    EXPECT_GT(private_count, 0);
    EXPECT_GT(deleted_count, 0);
    EXPECT_GT(sysop_count, 0);
    EXPECT_GT(saved_cr_count, 0);
    EXPECT_EQ(temp.bytes(text_file_name).size(), offset);
}

TEST(MakeBase, SameSeedSameBase) {
    TempBase first, second, other;
    ASSERT_EQ(make_base(first.dir() + " 50 3"), 0);
    ASSERT_EQ(make_base(second.dir() + " 50 3"), 0);
    ASSERT_EQ(make_base(other.dir() + " 50 4"), 0);
    EXPECT_EQ(first.bytes(header_file_name), second.bytes(header_file_name));
    EXPECT_EQ(first.bytes(text_file_name), second.bytes(text_file_name));
    EXPECT_NE(first.bytes(text_file_name), other.bytes(text_file_name));
    // Any non-zero status will do here. The redirection reaches the shell through make_base and
    // keeps the generator's output out of the test log.
    EXPECT_NE(make_base(first.dir() + " 65536 > /dev/null 2>&1"), 0);
}

}  // namespace
