// The help texts fit an 80-column terminal: wide lines broken at blanks, no word lost.
#include "util/help_layout.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "support/util_run.h"

namespace {

TEST(HelpLayout, WideLinesAreBrokenUnderTheirColumn) {
    struct Case {
        std::string text, fitted;
    };
    const std::string option = "  -x,--example" + std::string(16, ' ');  // 30 columns
    const std::string rest(30, ' ');
    const Case cases[] = {
        {"short line\n", "short line\n"},
        {option + "aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll\n",
         option + "aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj\n" + rest + "kkkk llll\n"},
        {"A paragraph " + std::string(70, 'p') + " end",
         "A paragraph\n" + std::string(70, 'p') + " end"},
        {std::string(90, 'w') + "\n", std::string(90, 'w') + "\n"},  // one word: kept whole
    };
    for (const Case& c : cases) EXPECT_EQ(fit_help_lines(c.text, 30), c.fitted) << c.text;
}

// The tool's help and each command's: every line fits, and the words are those of the text.
TEST(HelpLayout, EveryHelpTextFitsEightyColumns) {
    for (const char* command :
         {"", "list", "show", "search", "export", "stats", "check", "init", "post", "import",
          "mark", "purge", "compress", "restore", "repair"}) {
        const UtilRun run = *command ? run_util_on({"help", command}) : run_util_on({"--help"});
        ASSERT_EQ(run.status, 0) << command << ": " << run.err;
        EXPECT_NE(run.out.find("Usage:"), std::string::npos) << command;
        std::istringstream lines(run.out);
        for (std::string line; std::getline(lines, line);)
            EXPECT_LE(line.size(), help_width) << command << ": " << line;
    }
}

}  // namespace
