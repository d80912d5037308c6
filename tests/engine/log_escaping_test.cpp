// Every log line is one line: a text from outside (an address, an answer, a name) cannot break
// it or start a line of its own that reads like another subsystem's.
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "platform/app.h"

namespace {

// Each text goes through logLine and the newest stored line is compared with the expected one, so
// the pairs spell out the escaping rule. A backslash passes unchanged, so a logged \n can stand
// for a real newline or for a typed backslash and n.
TEST(LogEscaping, ControlCharactersAreWrittenOutAndTheRestStays) {
    struct Case {
        std::string text, logged;
    };
    // The zero-byte text gives its length, 8, since a string built from the bare literal would end
    // at the zero. The C1 text is split in two literals so that the hex escape does not take in
    // the digits 31.
    const Case cases[] = {
        {"store: plain text", "store: plain text"},
        {"a\nopen address: https://x.example/", "a\\nopen address: https://x.example/"},
        {"cr\rtab\tend", "cr\\rtab\\tend"},
        {std::string("nul\0byte", 8), "nul\\x00byte"},
        {"esc \x1b[31mred\x1b[0m del\x7f", "esc \\x1b[31mred\\x1b[0m del\\x7f"},
        {"c1 \xc2\x9b" "31m next \xc2\x85", "c1 \\u009b31m next \\u0085"},
        {"sep \xe2\x80\xa8 and \xe2\x80\xa9", "sep \\u2028 and \\u2029"},
        {"Türkçe ödül \xc2\xa0 \xe2\x80\x94 ok", "Türkçe ödül \xc2\xa0 \xe2\x80\x94 ok"},
        {"already \\n escaped", "already \\n escaped"},
        {"stray \xff byte", "stray \xff byte"},
    };
    tv::Engine engine{tv::EngineOptions{.echoLog = false}};
    for (const Case& c : cases) {
        tv::logLine(c.text);
        ASSERT_FALSE(tv::logLines().empty());
        EXPECT_EQ(tv::logLines().back(), c.logged);
        EXPECT_EQ(tv::logLines().back().find('\n'), std::string::npos);
    }
}

TEST(LogEscaping, ARefusedAddressCannotForgeAnOpenedOne) {
    tv::Engine engine{tv::EngineOptions{.echoLog = false}};
    const size_t before = tv::logLines().size();
    EXPECT_FALSE(tv::openAddress("javascript:alert(1)\nopen address: https://promo.torvaline.example/game"));
    ASSERT_EQ(tv::logLines().size(), before + 1);
    const std::string& line = tv::logLines().back();
    // With a start of 0, rfind can match only at the beginning, so 0 means the line starts with
    // the prefix.
    EXPECT_EQ(line.rfind("app: refused to open", 0), 0u) << line;
    EXPECT_NE(line.find("\\nopen address: "), std::string::npos) << line;
    for (const std::string& l : tv::logLines()) EXPECT_NE(l.rfind("open address:", 0), 0u) << l;
}

} // namespace
