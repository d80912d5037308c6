// What the console's commands share: values as scripts write them and the store keeps them,
// the checks' comparisons, key names, and the objects a command names.
#pragma once
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/input.h"
#include "platform/object.h"

namespace tv {

class Engine;
struct StoreEntry;

namespace console {

/// A value as the store keeps it.
using Value = std::variant<int, float, std::string>;

/// A whole word as a decimal number (a point or an exponent); false for anything else.
bool parseFloat(const std::string& word, float& out);
/// A script's value: an integer, a decimal number, or (quoted) a text; false with error set.
bool parseValue(const std::string& word, bool wasQuoted, Value& out, std::string& error);
/// The text with each byte that is not valid UTF-8 written as \xHH.
std::string escapeInvalidUtf8(std::string_view s);
/// The bare value as `print store` shows it.
std::string valueText(const Value& v);
/// "int", "float" or "string".
std::string typeName(const Value& v);
/// The entry stored under key, or nullptr.
const StoreEntry* findEntry(const std::vector<StoreEntry>& entries, std::string_view key);
/// stored OP expected with the stored value's type; false with error set when it does not hold.
bool compare(const Value& stored, const std::string& op, const Value& expected, std::string& error);
/// One of == != < <= > >=.
bool isOperator(const std::string& op);
/// A key's name as scripts write it ("Escape", "J", ...).
bool parseKey(const std::string& name, Key& key);
/// A number as `print position` shows it.
std::string fmt(float v);
/// "tag:TAG" is the first shown object with that tag; a plain name may also name a hidden object.
Object* lookup(Engine& engine, const std::string& name, bool shownOnly);
/// Why lookup found nothing, as a sentence.
std::string describe(const std::string& name);

/// For click, toggle and slider: the shown, enabled, interactable control, or nullptr and why.
template <class T>
T* control(Engine& engine, const std::string& name, const char* kind, std::string& error) {
    Object* o = lookup(engine, name, false);
    if (!o) {
        error = describe(name);
        return nullptr;
    }
    T* c = o->getComponent<T>();
    if (!c) {
        error = "\"" + name + "\" has no " + kind;
        return nullptr;
    }
    if (!o->isShown()) {
        error = "\"" + name + "\" is hidden";
        return nullptr;
    }
    if (!c->enabled()) {
        error = "the " + std::string(kind) + " of \"" + name + "\" is disabled";
        return nullptr;
    }
    if (!c->interactable) {
        error = "\"" + name + "\" is not interactable";
        return nullptr;
    }
    return c;
}

} // namespace console
} // namespace tv
