// The console is strict: a check that cannot mean anything fails, a number that does not fit is
// refused, a script must be a readable file of bounded lines, and help lists every command.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "console/console.h"
#include "startup/run_binary.h"
#include "startup/session_fixture.h"

namespace {

// Runs the game on short scripts or bad options and judges it by its exit code and printed text.
// StrictCase rows go in on standard input and end with 0 or 1; OptionCase rows go on the command
// line and must end with 2 before a profile database exists. Two plain tests between the tables
// compare the help text with the command table and check how a store dump writes bytes that are
// not UTF-8. Each run has its own TempProfile, so no row sees what another stored.
struct StrictCase {
    const char* name;
    std::string script;        // fed on standard input after the garage has loaded
    int exitCode;
    std::string expected;      // part of stderr (exit code 1 or 2) or of stdout (exit code 0)
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// StrictCase. Without it a failing row would be shown as the raw bytes of the struct.
void PrintTo(const StrictCase& c, std::ostream* os) { *os << c.name; }

class ConsoleStrictness : public ::testing::TestWithParam<StrictCase> {};

TEST_P(ConsoleStrictness, FailsWithAClearLineOrPasses) {
    const StrictCase& c = GetParam();
    TempProfile profile;
    RunResult r = runGame(profile.dir / "p", "", "frames 6\n" + c.script);
    EXPECT_EQ(r.exitCode, c.exitCode) << "stdout:\n" << r.out << "stderr:\n" << r.err;
    // A failing row is looked up in stderr, a passing one in stdout. The match is on a part of the
    // text, so a message may go on after the expected words.
    const std::string& where = c.exitCode == 0 ? r.out : r.err;
    EXPECT_NE(where.find(c.expected), std::string::npos) << "stdout:\n" << r.out << "stderr:\n" << r.err;
}

// The name column becomes the end of the test's name, so it must be unique and hold only letters,
// digits and underscores. Passing rows whose check prints nothing end with a print command, which
// gives stdout something to find. The overlong line is built from the limit itself: 65536 + 10 =
// 65546 bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConsoleStrictness,
    ::testing::Values(
        // A misspelt name must not pass as hidden.
        StrictCase{"hidden_of_a_missing_object", "expect hidden Panel_Nowhere\n", 1, "line 2: no object named \"Panel_Nowhere\""},
        StrictCase{"hidden_of_a_hidden_object", "expect hidden Panel_Settings\nprint scene\n", 0, "Garage"},
        StrictCase{"absent_of_a_missing_object", "expect absent Panel_Nowhere\nprint scene\n", 0, "Garage"},
        StrictCase{"absent_of_an_existing_object", "expect absent Panel_Settings\n", 1,
                   "line 2: expected no object named \"Panel_Settings\", found one (hidden)"},
        StrictCase{"integer_beyond_32_bits", "set store Big 99999999999\n", 1,
                   "line 2: set: \"99999999999\" is outside the integer range -2147483648..2147483647"},
        StrictCase{"integer_beyond_32_bits_in_a_check", "expect store Money < -2147483649\n", 1,
                   "line 2: expect: \"-2147483649\" is outside the integer range"},
        StrictCase{"a_point_makes_a_float", "set store Big 99999999999.0\nprint store Big\n", 0, "1e+11"},
        StrictCase{"largest_integer", "set store Big 2147483647\nexpect store Big == 2147483647\nprint store Big\n", 0, "2147483647"},
        StrictCase{"float_beyond_its_range", "set store Big 1e39\n", 1, "line 2: set: \"1e39\" is not an integer, a decimal number"},
        StrictCase{"not_a_number", "slider Slider_Music inf\n", 1, "line 2: slider: \"inf\" is not a number"},
        StrictCase{"unknown_command_suggests", "frmaes 3\n", 1, "line 2: unknown command \"frmaes\" (did you mean \"frames\"?)"},
        StrictCase{"unknown_command_far_from_all", "teleport 1 2 3\n", 1, "line 2: unknown command \"teleport\" (help lists the commands)"},
        StrictCase{"wrong_word_count_shows_usage", "place Button_Drive 1 2\n", 1, "line 2: usage: place NAME X Y Z"},
        // Where a window of the headless screen draws an element, nested ones included.
        StrictCase{"rect_of_a_shown_element", "print rect Button_CloseDailyReward\n", 0, "1120 100 60 60\n"},
        StrictCase{"rect_of_a_hidden_element", "print rect Panel_Settings\n", 1, "line 2: \"Panel_Settings\" is hidden"},
        StrictCase{"rect_of_a_missing_element", "print rect Panel_Nowhere\n", 1, "line 2: no object named \"Panel_Nowhere\""},
        StrictCase{"rect_of_no_interface_element", "print rect \"Main Camera\"\n", 1,
                   "line 2: \"Main Camera\" is not an interface element"},
        // The values without a name refuse one instead of looking it up as an object.
        StrictCase{"print_engine_with_a_word", "print engine now\n", 1, "line 2: usage: print engine\n"},
        StrictCase{"print_scene_with_a_word", "print scene Garage\n", 1, "line 2: usage: print scene\n"},
        StrictCase{"help_of_one_command", "help wait-real\n", 0, "wait-real SECONDS"},
        StrictCase{"help_of_no_command", "help jump\n", 1, "line 2: help: no command named \"jump\""},
        StrictCase{"overlong_line", std::string(tv::Console::kMaxLineLength + 10, 'x') + "\n", 1,
                   "line 2: longer than 65536 bytes"},
        StrictCase{"control_characters_quoted_back", "fr\x1b[2Jmes 1\n", 1, "unknown command \"fr\\x1b[2Jmes\""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConsoleHelp, ListsEveryCommandOnceWithItsArguments) {
    TempProfile profile;
    RunResult r = runGame(profile.dir / "p", "", "help\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    for (const tv::ConsoleCommand& c : tv::consoleCommands()) {
        // The line break pins the end of the usage line: a command without arguments must be
        // followed by it at once, so "NAME\n" is not satisfied by a line that goes on with
        // arguments.
        std::string head = std::string(c.name) + (c.arguments.empty() ? "" : " " + std::string(c.arguments)) + "\n";
        EXPECT_NE(r.out.find(head), std::string::npos) << c.name << " missing from:\n" << r.out;
        EXPECT_FALSE(c.help.empty()) << c.name;
    }
    // "screnshot" and "expct" each lack one letter of a real command and are close enough to
    // suggest it. The run of z is near none, and the empty answer means that there is no
    // suggestion.
    EXPECT_EQ(tv::nearestCommand("screnshot"), "screenshot");
    EXPECT_EQ(tv::nearestCommand("expct"), "expect");
    EXPECT_EQ(tv::nearestCommand("zzzzzzzz"), "");
}

// The bytes ff and fe never occur in UTF-8, and c3 opens a two-byte character that "(" (28) cannot
// finish. Such bytes must come out as the visible text \xff, while c3 bc is a whole character and
// stays.
TEST(ConsoleStore, DumpEscapesKeysAndTextsThatAreNotUtf8) {
    TempProfile profile;
    RunResult r = runGame(profile.dir / "p", "", "frames 6\nset store \"K\xff\xfey\" \"v\xc3\x28\"\nset store \"G\xc3\xbcl\" 1\ndump store\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The JSON is taken from the first brace to the end of the output, so nothing but white space
    // may be printed after the dump. With no brace at all substr throws, which fails the test.
    auto j = nlohmann::json::parse(r.out.substr(r.out.find('{')));
    ASSERT_TRUE(j.contains("K\\xff\\xfey")) << r.out;
    EXPECT_EQ(j["K\\xff\\xfey"]["value"], "v\\xc3(");
    EXPECT_TRUE(j.contains("G\xc3\xbcl")) << "valid UTF-8 stays as it is";
}

struct OptionCase {
    const char* name;
    std::string args;
    std::string expected;
};

void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.name; }

class ConsoleOptions : public ::testing::TestWithParam<OptionCase> {};

// @DIR@ stands for a fresh temporary folder in the arguments and the message.
TEST_P(ConsoleOptions, RefusesWithExitCode2AndWritesNothing) {
    const OptionCase& c = GetParam();
    TempProfile profile;
    std::filesystem::path err = profile.dir / "err.txt";
    // Standard input is empty, so a console reading it meets its end at once instead of waiting.
    // The shell also turns the '' of a row into an argument that is present but empty.
    std::string cmd = std::string(TORVALINE_BINARY) + " --headless " + c.args + " 2>'" + err.string() + "' </dev/null >/dev/null";
    std::string expected = c.expected;
    // Each marker is replaced until none is left, as a row can hold several: script_is_a_folder
    // has two in its arguments. The 5 is the length of the marker.
    for (std::string* text : {&cmd, &expected})
        for (size_t at; (at = text->find("@DIR@")) != std::string::npos;) text->replace(at, 5, profile.dir.string());
    // std::system returns a wait status, not the exit code. WEXITSTATUS means something only after
    // WIFEXITED holds, hence the ASSERT before it.
    int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    std::string text = readAll(err);
    EXPECT_NE(text.find(expected), std::string::npos) << text;
    EXPECT_FALSE(std::filesystem::exists(profile.dir / "p" / "profile.db"));
}

// The device row needs the file type checked before the reading: /dev/zero never ends, so a script
// read from it would never be complete.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConsoleOptions,
    ::testing::Values(
        OptionCase{"script_is_a_folder", "--profile @DIR@/p --script @DIR@", "--script @DIR@: not a regular file"},
        OptionCase{"script_is_a_device", "--profile @DIR@/p --script /dev/zero", "--script /dev/zero: not a regular file"},
        OptionCase{"script_is_missing", "--profile @DIR@/p --script @DIR@/none.tvs", "--script @DIR@/none.tvs: no such file"},
        OptionCase{"script_name_is_empty", "--profile @DIR@/p --script ''", "--script: the file name is empty"},
        OptionCase{"profile_name_is_empty", "--profile '' --script -", "--profile: the folder name is empty"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
