// Bad input gets one clear message and loses nothing: configuration, console, profile file.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "config/config.h"
#include "startup/run_binary.h"
#include "startup/session_fixture.h"

namespace {

// Runs the real game binary on bad configuration files, bad console scripts and a damaged profile,
// and checks its exit code and messages. Each test has its own temporary profile folder and passes
// a script to runGame(), which returns the exit code and both output streams. A refused
// configuration ends with code 2 before a profile is created, a failing script line with code 1.
// One test calls loadConfig() directly instead.
struct ConfigCase {
    const char* name;
    std::string args;          // extra command-line arguments
    std::string fileEdit;      // JSON pointer and value to write into a copy of game.json ("" for none)
    std::string fileText;      // whole file text instead (when not empty)
    std::string expected;      // part of the message
};

class BadConfig : public ::testing::TestWithParam<ConfigCase> {};

TEST_P(BadConfig, NamesTheFileTheFieldAndWhatWasExpectedAndDoesNotStart) {
    const ConfigCase& c = GetParam();
    TempProfile profile;
    std::string args = c.args;
    std::filesystem::path file = profile.dir / "game.json";
    // Cases that only use --set skip this block and run without a --config file.
    if (!c.fileEdit.empty() || !c.fileText.empty()) {
        std::string text = c.fileText;
        if (text.empty()) {
            auto config = nlohmann::json::parse(readAll(tv::contentFolder() / "game.json"));
            // Split at the first equals sign, so the value may contain more of them. The value is
            // parsed as JSON, which is why text values carry their own quotes.
            auto sep = c.fileEdit.find('=');
            // Writing through a pointer creates a missing field, which is how the unknown
            // ads.colour gets into an otherwise valid file.
            config[nlohmann::json::json_pointer(c.fileEdit.substr(0, sep))] = nlohmann::json::parse(c.fileEdit.substr(sep + 1));
            text = config.dump(2);
        }
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the game reads it.
        std::ofstream(file) << text;
        args += " --config '" + file.string() + "'";
    }
    RunResult r = runGame(profile.dir / "p", args, "frames 1\n");
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_NE(r.err.find(c.expected), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(profile.dir / "p" / "profile.db")) << "nothing may start";
}

// The first column becomes part of the test's name, where GoogleTest accepts only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadConfig,
    ::testing::Values(
        ConfigCase{"not_json", "", "", "{ \"garage\": [", "game.json: not valid JSON"},
        ConfigCase{"wrong_type", "", "/garage/dailyRewards/4=\"lots\"", "", "game.json: garage.dailyRewards[4]: expected an integer from 0 to 1000000000, found \"lots\""},
        ConfigCase{"too_few_rewards", "", "/garage/dailyRewards=[1,2,3]", "", "garage.dailyRewards: expected a list of 7 entries, found 3"},
        ConfigCase{"bad_url", "", "/links/social=\"file:///etc/passwd\"", "", "links.social: expected an http or https address"},
        ConfigCase{"unknown_field", "", "/ads/colour=1", "", "ads.colour: unknown field"},
        ConfigCase{"set_unknown_path", "--set ads.nope=1", "", "", "--set ads.nope: no such configuration field"},
        ConfigCase{"set_wrong_type", "--set ads.loadSeconds=soon", "", "", "ads.loadSeconds: expected a number from 0 to 600, found \"soon\""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Config, ALaterSetOfTheSamePathWins) {
    std::string error;
    // Overrides are applied in order, so 3.5 replaces 1. The path may also address a single list
    // entry with an index in brackets.
    auto c = tv::loadConfig(tv::contentFolder() / "game.json", tv::contentFolder() / "game.schema.json",
                            {"ads.loadSeconds=1", "ads.loadSeconds=3.5", "garage.dailyRewards[0]=7"}, error);
    ASSERT_TRUE(c) << error;
    EXPECT_EQ((*c)["ads"]["loadSeconds"].get<double>(), 3.5);
    EXPECT_EQ((*c)["garage"]["dailyRewards"][0].get<int>(), 7);
}

TEST(Console, AnUnknownCommandOrABadArgumentNamesItsLine) {
    TempProfile profile;
    struct Case { std::string script, expected; };
    // The cases share one profile folder, so their order matters: the one expecting Money to be
    // absent must come before the one that runs six frames, after which the key exists. Comments
    // and blank lines count towards the line number, as the third line of the second script shows.
    // Quotes make an expected value a string, so "1000" does not match the int 1000.
    const Case cases[] = {
        {"frames 1\njump 3\n", "line 2: unknown command \"jump\""},
        {"# comment\n\nframes x\n", "line 3: frames: \"x\" is not a frame count"},
        {"expect store Money == \"1000\"\n", "line 1: expected Money == 1000, but the key is absent"},
        {"frames 6\nexpect store Money == \"1000\"\n", "line 2: expected Money == 1000, the key holds an int (1000), not a string"},
        {"click Nowhere\n", "line 1: no object named \"Nowhere\""},
        {"key Tab\n", "line 1: key: unknown key \"Tab\""},
        {"expect text Text_Loading == \"Loading\n", "line 1: unterminated quote"},
        {"screenshot a.png\n", "line 1: screenshot: only in window mode"},
    };
    for (const Case& c : cases) {
        RunResult r = runGame(profile.dir / "p", "", c.script);
        EXPECT_EQ(r.exitCode, 1) << c.script;
        EXPECT_NE(r.err.find(c.expected), std::string::npos) << "script:\n" << c.script << "stderr:\n" << r.err;
    }
}

TEST(Profile, AFileOfGarbageIsKeptAsideAndTheGameStarts) {
    TempProfile profile;
    std::filesystem::path folder = profile.dir / "p";
    std::filesystem::create_directories(folder);
    std::string garbage(8192, '\0');
    // A fixed pattern makes a failure repeatable: byte 1 is 7919 % 251 = 138, and the values stay
    // between 0 and 250.
    for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>((i * 7919) % 251);
    std::ofstream(folder / "profile.db", std::ios::binary) << garbage;
    // The script passes only if the game reaches the garage with a fresh store, in which Money is
    // 1000.
    RunResult r = runGame(folder, "", "frames 6\nexpect scene Garage\nexpect store Money == 1000\n");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("store: "), std::string::npos) << r.err;
    // The damaged file is still on disk, byte for byte.
    bool kept = false;
    // The name of the kept copy is left open; some file other than profile.db must hold exactly
    // the garbage.
    for (auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename() != "profile.db" && readAll(entry.path()) == garbage) kept = true;
    EXPECT_TRUE(kept);
}

TEST(Console, DumpStorePrintsEveryKeyWithItsType) {
    TempProfile profile;
    RunResult r = runGame(profile.dir / "p", "--system-language Turkish",
                          "frames 6\nset store Pi 3.5\nset store Name \"Zeynep \\\"Z\\\"\"\ndump store\n");
    // Stops here on failure, because without a dump the search for the brace below finds nothing
    // and substr would throw.
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Skips whatever is printed before the JSON object; nothing but white space may follow it, or
    // parsing throws.
    auto j = nlohmann::json::parse(r.out.substr(r.out.find('{')));
    EXPECT_EQ(j["Money"], (nlohmann::json{{"type", "int"}, {"value", 1000}}));
    EXPECT_EQ(j["Pi"], (nlohmann::json{{"type", "float"}, {"value", 3.5}}));
    // The script's escaped quotes must be stored as plain quotes and survive the JSON output.
    EXPECT_EQ(j["Name"]["value"], "Zeynep \"Z\"");
    EXPECT_EQ(j["FirstPlay"]["type"], "int");
    EXPECT_EQ(j["ChangedCars"], (nlohmann::json{{"type", "int"}, {"value", 1}}));
}

} // namespace
