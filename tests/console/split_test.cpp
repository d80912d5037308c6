// How the console reads a command line.
#include <gtest/gtest.h>

#include "console/console.h"

namespace {

// The quoted list runs parallel to the words and tells a quoted "+12" from a bare one, a
// difference the words alone no longer show.
TEST(ConsoleWords, QuotesGroupWordsAndCommentsEndTheLine) {
    struct Case {
        const char* line;
        std::vector<std::string> words;
        std::vector<bool> quoted;
    };
    const Case cases[] = {
        {"frames 10", {"frames", "10"}, {false, false}},
        {"  expect scene \"City With Traffic\"  # the traffic map", {"expect", "scene", "City With Traffic"}, {false, false, true}},
        {"expect text Bonus_Text == \"+12\"", {"expect", "text", "Bonus_Text", "==", "+12"}, {false, false, false, false, true}},
        {"set store Name \"a \\\"quote\\\" and \\\\ back\"", {"set", "store", "Name", "a \"quote\" and \\ back"}, {false, false, false, true}},
        {"expect text T == \"Line one\\nLine two\"", {"expect", "text", "T", "==", "Line one\nLine two"}, {false, false, false, false, true}},
        {"set store Hash \"#1\"", {"set", "store", "Hash", "#1"}, {false, false, false, true}},
        {"# only a comment", {}, {}},
        {"set store Empty \"\"", {"set", "store", "Empty", ""}, {false, false, false, true}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> words;
        std::vector<bool> quoted;
        ASSERT_TRUE(tv::splitCommand(c.line, words, quoted)) << c.line;
        EXPECT_EQ(words, c.words) << c.line;
        EXPECT_EQ(quoted, c.quoted) << c.line;
    }
    std::vector<std::string> words;
    std::vector<bool> quoted;
    // A quote left open makes the whole line fail instead of ending the word at the end of the
    // line.
    EXPECT_FALSE(tv::splitCommand("expect text T == \"open", words, quoted));
}

} // namespace
