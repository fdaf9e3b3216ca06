// Where a regular expression's matches must begin, read from its text: a wrong lead would
// make search miss lines, so every form that could start a match elsewhere is refused.
#include "util/regex_leads.h"

#include <gtest/gtest.h>

namespace {

TEST(RegexLeads, PlainStartsAreCutAtTheirLeads) {
    const struct {
        const char* pattern;
        std::vector<std::string> leads;
        const char* rest;
    } cases[] = {
        {"(modem|floppy) [0-9]+k", {"modem", "floppy"}, " [0-9]+k"},
        {"(?:a b|cd)x", {"a b", "cd"}, "x"},
        {"quantum (leap|jump)s?", {"quantum "}, "(leap|jump)s?"},
        {"modem?s", {"mode"}, "m?s"},  // the repeat takes the last letter
        {"modem", {"modem"}, ""},
        {"modem[|]x", {"modem"}, "[|]x"},  // a bar in a class, escaped, quoted, in a group
        {"modem[]|]x", {"modem"}, "[]|]x"},
        {"modem[[:alpha:]|]", {"modem"}, "[[:alpha:]|]"},
        {"modem\\|x", {"modem"}, "\\|x"},
        {"modem\\Q|", {"modem"}, "\\Q|"},
        {"modem(a|b)c", {"modem"}, "(a|b)c"},
    };
    for (const auto& c : cases) {
        const auto shape = lead_shape(c.pattern);
        ASSERT_TRUE(shape) << c.pattern;
        EXPECT_EQ(shape->leads, c.leads) << c.pattern;
        EXPECT_EQ(shape->rest, c.rest) << c.pattern;
    }
}

TEST(RegexLeads, StartsThatMayMatchElsewhereHaveNoLeads) {
    for (const char* pattern : {
             "(modem|file) [a-z]+|le",  // an alternative beside the leads
             "modem(a|b)|c",            //
             "modem\\Q|\\E|x",          // the bar after the quoted text
             "modem[|]|x",              // and after a class
             "(modem|floppy)+ k",       // the group repeated
             "(modem|floppy){2}",       //
             "(modem|floppy)? k",       //
             "m*odem",                  // the lead's only letter repeated
             "(?i)modem",               // flags, a named group
             "(?P<name>modem)",         //
             "(mo.dem)",                // not plain
             "(|modem)x",               // an empty alternative
             "^modem",                  //
             "\\bmodem",                //
             ".modem",                  //
             "[m]odem",                 //
             "\xe9t\xe9",               // letters whose other case RE2 folds its own way
         })
        EXPECT_FALSE(lead_shape(pattern)) << pattern;
}

}  // namespace
