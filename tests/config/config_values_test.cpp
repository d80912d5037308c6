// The configuration refuses what the game cannot hold: every number has its range, nesting and
// the values quoted in messages are bounded, and each message names the file or option, the
// field and what was expected; the program then exits with code 2 and starts nothing.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "config/config.h"
#include "startup/run_binary.h"
#include "startup/session_fixture.h"

namespace {

struct ValueCase {
    const char* name;
    std::string args;          // more command-line arguments; @FILE@ is the edited copy, @DIR@ a folder
    std::string fileEdit;      // JSON pointer=value to write into a copy of game.json ("" for none)
    // Wins over fileEdit when both are set. With both empty no file is written and no --config is
    // added, so the row rests on args alone.
    std::string fileText;      // the whole file instead (when not empty)
    std::string expected;      // part of the message; @FILE@ and @DIR@ as in args
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ValueCase. Printing the name alone keeps values of up to a million characters out of the test
// output.
void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.name; }

// nested(3) gives [[[]]], so the text is twice as long as the depth.
std::string nested(size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// The first 1 is written before the loop, which therefore starts at 1: manyOnes(3) gives [1,1,1],
// and a count of 0 would still give [1].
std::string manyOnes(size_t count) {
    std::string list = "[1";
    for (size_t i = 1; i < count; ++i) list += ",1";
    return list + "]";
}

class ConfigValues : public ::testing::TestWithParam<ValueCase> {};

TEST_P(ConfigValues, NamesTheFileTheFieldAndTheRangeAndExitsWith2) {
    const ValueCase& c = GetParam();
    TempProfile profile;
    const std::filesystem::path file = profile.dir / "game.json";
    std::string args = c.args, expected = c.expected;
    if (!c.fileEdit.empty() || !c.fileText.empty()) {
        std::string text = c.fileText;
        if (text.empty()) {
            auto config = nlohmann::json::parse(readAll(tv::contentFolder() / "game.json"));
            auto sep = c.fileEdit.find('=');
            // The split is at the first '=', so the value may hold more of them. The value is
            // parsed as JSON, which is why text needs its own quotes in a row. A pointer to a
            // missing field would add that field rather than fail here.
            config[nlohmann::json::json_pointer(c.fileEdit.substr(0, sep))] = nlohmann::json::parse(c.fileEdit.substr(sep + 1));
            text = config.dump(2);
        }
        // The unnamed stream closes at the end of this statement, so the text is on disk before
        // the game starts.
        std::ofstream(file) << text;
        args += " --config '@FILE@'";
    }
    // Both strings get the real paths, since the messages quote them. This has to come after the
    // --config option is appended, because that brings in a placeholder of its own.
    for (std::string* s : {&args, &expected}) {
        for (size_t at; (at = s->find("@FILE@")) != std::string::npos;) s->replace(at, 6, file.string());
        for (size_t at; (at = s->find("@DIR@")) != std::string::npos;) s->replace(at, 5, profile.dir.string());
    }
    // The one-frame script gives an accepted configuration something to run, so a value wrongly
    // let through shows up as an exit code other than 2.
    RunResult r = runGame(profile.dir / "p", args, "frames 1\n");
    EXPECT_EQ(r.exitCode, 2) << r.err.substr(0, 2000);
    EXPECT_NE(r.err.find(expected), std::string::npos) << "expected: " << expected << "\nstderr:\n" << r.err.substr(0, 2000);
    EXPECT_LT(r.err.size(), 2000u) << "a message stays short whatever the value";
    // The C++ runtime commonly prints this word when an uncaught exception ends a program, so
    // finding it means the refusal was not a handled one.
    EXPECT_EQ(r.err.find("what()"), std::string::npos) << r.err.substr(0, 2000);
    EXPECT_FALSE(std::filesystem::exists(profile.dir / "p" / "profile.db")) << "nothing may start";
}

// The large numbers sit at the edges of number types: 4294967295 is 2^32 - 1, and 4294966796 is
// 2^32 - 500, which would read as -500 in a signed 32-bit integer. 1e39 is past the largest float
// (about 3.4e38) and 1e400 past the largest double (about 1.8e308). Row names become test names,
// so they keep to letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConfigValues,
    ::testing::Values(
        ValueCase{"nesting_100000_deep", "", "", "{\"garage\": " + nested(100000) + "}",
                  "@FILE@: lists and objects nest deeper than 64 levels"},
        ValueCase{"nesting_in_a_set_value", "--set 'links.social=" + nested(50000) + "'", "", "",
                  "--set links.social: the value nests deeper than 64 levels"},
        ValueCase{"price_of_32_bits_all_set", "", "/garage/cars/1/price=4294967295", "",
                  "@FILE@: garage.cars[1].price: expected an integer from 0 to 1000000000, found 4294967295"},
        ValueCase{"price_of_2_to_the_31", "--set garage.cars[1].price=2147483648", "", "",
                  "garage.cars[1].price: expected an integer from 0 to 1000000000, found 2147483648"},
        ValueCase{"day_reward_that_wraps_negative", "", "/garage/dailyRewards/6=4294966796", "",
                  "@FILE@: garage.dailyRewards[6]: expected an integer from 0 to 1000000000, found 4294966796"},
        ValueCase{"drift_time_beyond_a_float", "", "/driving/driftRunSeconds/0=1e39", "",
                  "@FILE@: driving.driftRunSeconds[0]: expected a number from 1 to 3600, found 1e+39"},
        ValueCase{"negative_pickup_money", "--set driving.pickupMoney=-1", "", "",
                  "driving.pickupMoney: expected an integer from 0 to 1000000, found -1"},
        ValueCase{"number_beyond_a_double", "", "", "{\"garage\": 1e400}", "@FILE@: not valid JSON"},
        ValueCase{"set_number_beyond_a_double", "--set ads.loadSeconds=1e400", "", "",
                  "--set ads.loadSeconds: the number \"1e400\" is beyond any range"},
        ValueCase{"config_is_a_folder", "--config '@DIR@'", "", "", "@DIR@: not a file (a folder); expected a JSON configuration file"},
        ValueCase{"config_is_missing", "--config '@DIR@/none.json'", "", "", "@DIR@/none.json: no such file"},
        ValueCase{"set_index_beyond_any_number", "--set 'garage.cars[99999999999999999999].price=1'", "", "",
                  "--set garage.cars[99999999999999999999].price: no such configuration field (garage.cars is a list of"},
        ValueCase{"top_level_null", "--set ads.fill=true", "", "null",
                  "@FILE@: expected an object of sections at the top level, found null"},
        ValueCase{"top_level_array", "", "", "[1, 2, 3]",
                  "@FILE@: expected an object of sections at the top level, found a list of 3 entries"},
        ValueCase{"long_text_shown_short", "", "/links/social=\"" + std::string(1000000, 'x') + "\"", "",
                  "@FILE@: links.social: expected an http or https address, found \"xxxxxxxxxx"},
        ValueCase{"large_list_shown_short", "", "/net/maxBodyBytes=" + manyOnes(100000), "",
                  "@FILE@: net.maxBodyBytes: expected an integer from 1024 to 268435456, found a list of 100000 entries"},
        ValueCase{"option_out_of_its_range", "--frame-time 5", "", "", "--frame-time"},
        ValueCase{"engine_layout_unknown", "--set garage.cars[2].engine.layout=w", "", "",
                  "garage.cars[2].engine.layout: expected one of [\"inline\",\"v\",\"flat\"], found \"w\""},
        ValueCase{"engine_firing_order_repeats_a_cylinder", "", "/garage/cars/0/engine/firingOrder=[1,3,3,2]", "",
                  "@FILE@: garage.cars[0].engine.firingOrder: expected each cylinder from 1 to 4 once (4 entries), found [1,3,3,2]"},
        ValueCase{"engine_firing_order_too_short", "", "/garage/cars/4/engine/firingOrder=[1,5,4,2]", "",
                  "@FILE@: garage.cars[4].engine.firingOrder: expected each cylinder from 1 to 8 once (8 entries), found [1,5,4,2]"},
        ValueCase{"engine_crank_on_a_v6", "", "/garage/cars/3/engine/crank=\"cross-plane\"", "",
                  "@FILE@: garage.cars[3].engine.crank: only a V8 has a choice of crank (this engine is a V6); leave the field out"},
        ValueCase{"engine_odd_v", "--set garage.cars[4].engine.cylinders=7", "", "",
                  "garage.cars[4].engine.cylinders: expected an even number from 2 for a V engine, found 7"},
        ValueCase{"engine_exhaust_out_of_range", "--set garage.cars[1].engine.exhaustHz=4000", "", "",
                  "garage.cars[1].engine.exhaustHz: expected a number from 40 to 400, found 4000"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConfigSchema, EveryNumberRuleNeedsARange) {
    struct Case {
        const char* schema;
        std::string expected;
    };
    // The rules lack a max, a min and both in turn; the last is complete, so its empty expectation
    // means no complaint about the schema. A field's path is written a.b and that of a list's
    // items a[].
    const Case cases[] = {
        {R"({"a": {"b": {"type": "int", "min": 0}}})", "schema: a.b: the schema gives this number no range"},
        {R"({"a": {"type": "array", "items": {"type": "float", "max": 1}}})", "schema: a[]: the schema gives this number no range"},
        {R"({"a": {"type": "object", "nullable": true, "fields": {"q": {"type": "int"}}}})", "schema: a.q: the schema gives"},
        {R"({"a": {"type": "int", "min": 0, "max": 5}})", ""},
    };
    for (const Case& c : cases) {
        // The rule is checked even where the value does not reach it (a null object, an empty list).
        nlohmann::json config = nlohmann::json::parse(R"({"a": null})");
        std::string problem = tv::validateConfig(config, nlohmann::json::parse(c.schema));
        // With a sound schema the null value itself is what gets refused. Otherwise only the start
        // of the message is compared, as rfind from position 0 matches nowhere else.
        if (c.expected.empty()) EXPECT_EQ(problem, "a: expected an integer from 0 to 5, found null") << c.schema;
        else EXPECT_EQ(problem.rfind(c.expected, 0), 0u) << c.schema << " gave: " << problem;
    }
    // The game's own schema passes and keeps every value of the game's own file valid.
    std::string error;
    // The fileEdit rows lean on this: they change one field of the same game.json, and another
    // field out of range could be reported in its place.
    EXPECT_TRUE(tv::loadConfig(tv::contentFolder() / "game.json", tv::contentFolder() / "game.schema.json", {}, error)) << error;
}

} // namespace
