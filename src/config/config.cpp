// [SECTION] index: paths · schema checks · loading and overrides · typed reads
#include "config/config.h"
#include "config/content_rules.h"
#include "engine/world.h"

#include <charconv>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "platform/app.h"
#include "platform/config.h"

namespace tv {

using nlohmann::json;

// [SECTION] paths

namespace {
// Splits "a.b[2].c" into {"a","b","2","c"}.
std::vector<std::string> splitPath(std::string_view path) {
    // Dots and brackets all end a part and empty parts are dropped, so "a[2].c" needs no special
    // case for its "]." pair. An empty path gives no parts, and resolve() then returns the root
    // itself. A key that contains a dot or a bracket cannot be named by a path.
    std::vector<std::string> parts;
    std::string cur;
    for (char c : path) {
        if (c == '.' || c == '[' || c == ']') {
            if (!cur.empty()) parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) parts.push_back(cur);
    return parts;
}

bool isIndex(const std::string& s) { return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos; }

/// The list index a path part names, or nothing when it is not a number that fits.
std::optional<size_t> indexOf(const std::string& s) {
    size_t i = 0;
    if (!isIndex(s)) return std::nullopt;
    // from_chars reports a digit run too long for size_t as an error, so such a part gives nothing
    // instead of a wrapped index that might land on a real entry.
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), i);
    if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
    return i;
}

// Returns a pointer into root, so the result is good only while root stays unchanged. In an object
// a part is looked up as a key even when it is all digits; only in a list does it count as an
// index. Parts left over at a number, a string or null give a null pointer.
const json* resolve(const json& root, std::string_view path) {
    const json* node = &root;
    for (const std::string& part : splitPath(path)) {
        if (node->is_object()) {
            auto it = node->find(part);
            if (it == node->end()) return nullptr;
            node = &*it;
        } else if (node->is_array() && indexOf(part)) {
            size_t i = *indexOf(part);
            if (i >= node->size()) return nullptr;
            node = &(*node)[i];
        } else {
            return nullptr;
        }
    }
    return node;
}

// A value as a message shows it: short, whatever its size or depth.
std::string shown(const json& v) {
    constexpr size_t kShown = 40;
    if (v.is_array()) return v.empty() ? "[]" : "a list of " + std::to_string(v.size()) + " entries";
    if (v.is_object()) return v.empty() ? "{}" : "an object of " + std::to_string(v.size()) + " fields";
    // The text is cut before it is dumped, so the closing quote survives: 37 bytes are kept and
    // "..." goes in just before that quote. The cut can split a UTF-8 character, and the replace
    // handler keeps dump() from throwing on the broken half.
    if (v.is_string() && v.get_ref<const std::string&>().size() > kShown) {
        std::string text = json(v.get_ref<const std::string&>().substr(0, kShown - 3)).dump(-1, ' ', false, json::error_handler_t::replace);
        return text.insert(text.size() - 1, "...");
    }
    std::string s = v.dump(-1, ' ', false, json::error_handler_t::replace);
    return s.size() > kShown ? s.substr(0, kShown - 3) + "..." : s;
}
} // namespace

// [SECTION] schema checks

namespace {
std::string check(const json& value, const json& rule, const std::string& where);

// Runs two passes: the schema's fields first, for missing or wrong values, then the value's own,
// for names the schema lacks. Without the second pass a misspelt optional field would go
// unnoticed. The first problem ends the check.
std::string checkFields(const json& value, const json& fields, const std::string& where) {
    if (!value.is_object()) return where + ": expected an object, found " + shown(value);
    for (auto& [name, rule] : fields.items()) {
        std::string field = where.empty() ? name : where + "." + name;
        auto it = value.find(name);
        if (it == value.end()) {
            if (rule.value("optional", false)) continue;
            return field + ": missing (expected " + rule.value("type", std::string("object")) + ")";
        }
        if (std::string e = check(*it, rule, field); !e.empty()) return e;
    }
    for (auto& [name, v] : value.items()) {
        (void)v;
        if (!fields.contains(name)) return (where.empty() ? name : where + "." + name) + ": unknown field";
    }
    return "";
}

// The result starts with a space so that it can follow "an integer" directly: min 1 and max 8 give
// "an integer from 1 to 8". No limits give an empty string.
std::string range(const json& rule) {
    std::string r;
    if (rule.contains("min") && rule.contains("max")) return " from " + rule["min"].dump() + " to " + rule["max"].dump();
    if (rule.contains("min")) r += " >= " + rule["min"].dump();
    if (rule.contains("max")) r += (r.empty() ? " <= " : " and <= ") + rule["max"].dump();
    return r;
}

bool inRange(double v, const json& rule) {
    if (rule.contains("min") && v < rule["min"].get<double>()) return false;
    if (rule.contains("max") && v > rule["max"].get<double>()) return false;
    return true;
}

std::string check(const json& value, const json& rule, const std::string& where) {
    // A rule with no "type" is itself the map of its fields. A field that is really called "type"
    // therefore has to sit in the "fields" of an object rule, or its group would be read as a
    // typed rule.
    if (!rule.contains("type")) return checkFields(value, rule, where);

    if (value.is_null() && rule.value("nullable", false)) return "";
    const std::string type = rule["type"];
    auto fail = [&](const std::string& expected) { return where + ": expected " + expected + ", found " + shown(value); };
    if (type == "int") {
        // The JSON library holds 3.0 as a float, so it is refused here, while a float field
        // accepts 3 as well as 3.0.
        if (!value.is_number_integer()) return fail("an integer" + range(rule));
        if (!inRange(value.get<double>(), rule)) return fail("an integer" + range(rule));
    } else if (type == "float") {
        if (!value.is_number()) return fail("a number" + range(rule));
        if (!inRange(value.get<double>(), rule)) return fail("a number" + range(rule));
    } else if (type == "bool") {
        if (!value.is_boolean()) return fail("true or false");
    } else if (type == "string") {
        if (!value.is_string()) return fail("a string");
        if (rule.value("nonEmpty", false) && value.get<std::string>().empty()) return fail("a non-empty string");
    } else if (type == "url") {
        if (!value.is_string()) return fail("an http or https address");
        std::string s = value.get<std::string>();
        if (s.rfind("http://", 0) != 0 && s.rfind("https://", 0) != 0) return fail("an http or https address");
    } else if (type == "enum") {
        for (auto& allowed : rule["values"])
            if (value == allowed) return "";
        return fail("one of " + rule["values"].dump());
    } else if (type == "colour") {
        if (!value.is_array() || value.size() != 4) return fail("a colour [r, g, b, a] with channels 0..1");
        for (auto& c : value)
            if (!c.is_number() || c.get<double>() < 0 || c.get<double>() > 1)
                return fail("a colour [r, g, b, a] with channels 0..1");
    } else if (type == "array") {
        if (!value.is_array()) return fail("a list");
        // size_t(-1) stands for no upper limit. Equal limits shorten the message: 4 and 4 give "a
        // list of 4 entries".
        size_t minItems = rule.value("minItems", 0), maxItems = rule.value("maxItems", size_t(-1));
        if (value.size() < minItems || value.size() > maxItems) {
            std::string count = minItems == maxItems ? std::to_string(minItems)
                                                     : "at least " + std::to_string(minItems) +
                                                           (maxItems != size_t(-1) ? " and at most " + std::to_string(maxItems) : "");
            return where + ": expected a list of " + count + " entries, found " + std::to_string(value.size());
        }
        for (size_t i = 0; i < value.size(); ++i)
            if (std::string e = check(value[i], rule["items"], where + "[" + std::to_string(i) + "]"); !e.empty())
                return e;
    } else if (type == "object") {
        return checkFields(value, rule["fields"], where);
    } else {
        // checkSchema() lets unknown type names through, so one shows up here, once a value
        // reaches its rule.
        return where + ": the schema names an unknown type \"" + type + "\"";
    }
    return "";
}
} // namespace

namespace {
// Every number of the schema has its range, so no value reaches the game that its arithmetic
// cannot hold; returns "" or the first rule without one.
std::string checkSchema(const json& rule, const std::string& where) {
    // Follows the same shapes as check(): a rule without a type is a group, an array leads to its
    // items rule and an object to its fields. It also makes sure that "items" and "fields" exist,
    // because check() indexes them through a const reference, where a missing key is undefined
    // behaviour.
    if (!rule.is_object()) return where + ": a rule must be an object";
    auto fields = [&](const json& map) -> std::string {
        if (!map.is_object()) return where + ": the fields must be an object";
        for (auto& [name, sub] : map.items())
            if (std::string e = checkSchema(sub, where.empty() ? name : where + "." + name); !e.empty()) return e;
        return "";
    };
    if (!rule.contains("type")) return fields(rule);
    const json& type = rule["type"];
    if (type == "int" || type == "float") {
        if (!rule.contains("min") || !rule.contains("max") || !rule["min"].is_number() || !rule["max"].is_number())
            return where + ": the schema gives this number no range (min and max)";
    } else if (type == "array") {
        if (!rule.contains("items")) return where + ": the schema gives this list no items rule";
        return checkSchema(rule["items"], where + "[]");
    } else if (type == "object") {
        if (!rule.contains("fields")) return where + ": the schema gives this object no fields";
        return fields(rule["fields"]);
    }
    return "";
}
} // namespace

std::string validateConfig(const json& config, const json& schema) {
    // The schema goes first because checkFields() relies on its structure. The prefix tells a
    // schema problem from a configuration problem in the one returned string.
    if (std::string e = checkSchema(schema, ""); !e.empty()) return "schema: " + e;
    return checkFields(config, schema, "");
}

// [SECTION] loading and overrides

namespace {
/// How deep lists and objects may nest in a configuration file.
constexpr int kMaxDepth = 64;

// Thrown out of the parser callback to stop the parse at once. It does not derive from
// json::exception, so the handlers can tell excess depth from bad syntax.
struct TooDeep {};

std::optional<json> readJson(const std::filesystem::path& file, std::string& error) {
    std::error_code ec;
    const auto status = std::filesystem::status(file, ec);
    if (ec || !std::filesystem::exists(status)) {
        error = file.string() + ": no such file";
        return std::nullopt;
    }
    // Opening a named pipe could block until something writes to it, so the kind of file is
    // settled before the stream is opened. status() follows links, so a link to a regular file
    // passes.
    if (!std::filesystem::is_regular_file(status)) {
        error = file.string() + ": not a file (" + (std::filesystem::is_directory(status) ? "a folder" : "a device or pipe") +
                "); expected a JSON configuration file";
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = file.string() + ": cannot be read";
        return std::nullopt;
    }
    try {
        return json::parse(in, [](int depth, json::parse_event_t, json&) {
            if (depth > kMaxDepth) throw TooDeep{};
            return true;
        });
    } catch (const TooDeep&) {
        error = file.string() + ": lists and objects nest deeper than " + std::to_string(kMaxDepth) + " levels";
    } catch (const json::exception& e) {
        error = file.string() + ": not valid JSON (" + e.what() + ")";
    }
    return std::nullopt;
}

bool applyOverride(json& config, const std::string& assignment, std::string& error) {
    // The first "=" splits, so the value may hold more of them: "a.b=x=1" sets a.b to "x=1".
    auto eq = assignment.find('=');
    if (eq == std::string::npos || eq == 0) {
        error = "--set " + assignment + ": expected PATH=VALUE";
        return false;
    }
    std::string path = assignment.substr(0, eq), text = assignment.substr(eq + 1);
    json* node = &config;
    std::string reached;
    for (const std::string& part : splitPath(path)) {
        // Only existing fields can be set, which catches misspelt paths. An optional field that
        // the file leaves out is reached by setting its parent to a whole object.
        if (node->is_object() && node->contains(part)) {
            node = &(*node)[part];
            reached += (reached.empty() ? "" : ".") + part;
        } else if (node->is_array() && indexOf(part) && *indexOf(part) < node->size()) {
            node = &(*node)[*indexOf(part)];
            reached += "[" + part + "]";
        } else {
            error = "--set " + path + ": no such configuration field";
            if (node->is_array())
                error += " (" + reached + " is a list of " + std::to_string(node->size()) + " entries, numbered from 0)";
            return false;
        }
    }
    // A value is JSON when it parses as JSON (numbers, true/false, lists), a plain string otherwise.
    json value;
    // 12 becomes a number, [1,2] a list and red a string. To get 12 as a string, the value must
    // carry its own JSON quotes.
    try {
        value = json::parse(text, [](int depth, json::parse_event_t, json&) {
            if (depth > kMaxDepth) throw TooDeep{};
            return true;
        });
    } catch (const TooDeep&) {
        error = "--set " + path + ": the value nests deeper than " + std::to_string(kMaxDepth) + " levels";
        return false;
    } catch (const json::out_of_range&) {
        // Must be caught ahead of the general handler below, which would turn a number such as
        // 1e999 into a string.
        error = "--set " + path + ": the number " + shown(json(text)) + " is beyond any range";
        return false;
    } catch (const json::exception&) {
        // Empty text lands here too, so "a.b=" sets an empty string.
        value = json(text);
    }
    *node = std::move(value);
    return true;
}
} // namespace

std::optional<json> loadConfig(const std::filesystem::path& file, const std::filesystem::path& schemaFile,
                               const std::vector<std::string>& overrides, std::string& error) {
    // The order matters: overrides come before validation, so they are held to the same schema as
    // the file, and checkContentRules() comes last because it reads fields without testing their
    // types.
    auto config = readJson(file, error);
    if (!config) return std::nullopt;
    if (!config->is_object()) {
        error = file.string() + ": expected an object of sections at the top level, found " + shown(*config);
        return std::nullopt;
    }
    auto schema = readJson(schemaFile, error);
    if (!schema) return std::nullopt;
    // validateConfig() checks the schema again, but checking it here puts the schema file's name,
    // not the configuration's, in the message.
    if (std::string problem = checkSchema(*schema, ""); !problem.empty()) {
        error = schemaFile.string() + ": " + problem;
        return std::nullopt;
    }
    for (const std::string& o : overrides)
        if (!applyOverride(*config, o, error)) return std::nullopt;
    if (std::string problem = validateConfig(*config, *schema); !problem.empty()) {
        error = file.string() + ": " + problem;
        return std::nullopt;
    }
    if (std::string problem = checkContentRules(*config); !problem.empty()) {
        error = file.string() + ": " + problem;
        return std::nullopt;
    }
    return config;
}

namespace {
const json kNoConfig = json::object();
} // namespace

const json& activeConfig() {
    // Looked up from the current world on every call, so the reference belongs to that world and
    // should not be kept across a change of world.
    const GameConfig* c = currentWorld().config;
    return c ? c->values : kNoConfig;
}

std::filesystem::path contentFolder() {
    // An empty variable counts as unset. A set one wins without a check that the folder exists.
    if (const char* env = std::getenv("TORVALINE_CONTENT"); env && *env) return env;
    std::error_code ec;
    // This link names the running program itself, whatever the working directory. For
    // /opt/t/bin/torvaline the two parent steps give /opt/t, to which share/torvaline/content is
    // added.
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        // Installed: PREFIX/bin/torvaline beside PREFIX/share/torvaline/content, wherever PREFIX is.
        const auto installed = exe.parent_path().parent_path() / "share" / "torvaline" / "content";
        if (std::filesystem::is_directory(installed, ec)) return installed;
        // A build tree: content/ in a folder above the program.
        for (auto dir = exe.parent_path(); !dir.empty() && dir != dir.root_path(); dir = dir.parent_path())
            if (std::filesystem::exists(dir / "content" / "game.json", ec)) return dir / "content";
    }
    return std::filesystem::path(TORVALINE_SOURCE_DIR) / "content";
}

// [SECTION] typed reads

namespace {
const json& at(std::string_view path) {
    // A missing field is logged and read as null, from which the typed reads below make 0, false,
    // "" or an empty list. The null is static because a reference to it is returned. Each read
    // splits and walks the path again.
    const json* node = resolve(activeConfig(), path);
    if (!node) {
        logLine("config: no field " + std::string(path) + " (the schema must list it)");
        static const json null;
        return null;
    }
    return *node;
}
} // namespace

// A fractional value is cut toward zero: 2.7 reads as 2.
int configInt(std::string_view path) { const json& v = at(path); return v.is_number() ? v.get<int>() : 0; }
float configFloat(std::string_view path) { const json& v = at(path); return v.is_number() ? v.get<float>() : 0.0f; }
bool configBool(std::string_view path) { const json& v = at(path); return v.is_boolean() && v.get<bool>(); }
std::string configString(std::string_view path) {
    const json& v = at(path);
    return v.is_string() ? v.get<std::string>() : std::string();
}
// Entries that are not numbers are skipped, so positions can shift against the file. A loop over
// null makes no turns, and a single number counts as a list of one.
std::vector<int> configIntList(std::string_view path) {
    std::vector<int> out;
    for (auto& v : at(path))
        if (v.is_number()) out.push_back(v.get<int>());
    return out;
}
std::vector<float> configFloatList(std::string_view path) {
    std::vector<float> out;
    for (auto& v : at(path))
        if (v.is_number()) out.push_back(v.get<float>());
    return out;
}

// Uses resolve() rather than at(), so a missing list gives 0 without a log line; an object also
// gives 0.
int configCount(std::string_view path) {
    const json* node = resolve(activeConfig(), path);
    return node && node->is_array() ? static_cast<int>(node->size()) : 0;
}
// True for a field whose value is null, since only its presence counts.
bool configHas(std::string_view path) { return resolve(activeConfig(), path) != nullptr; }

} // namespace tv
