// The game's three languages and the codes the profile stores them by under "Language":
// "TR", "ALM" and "ENG". Every text that changes with the language picks it here, so a code
// means the same language everywhere (a missing or unknown code reads English).
#pragma once
#include <string_view>

#include "platform/store.h"
#include "profile/keys.h"

namespace profile {

/// The languages the game's texts come in, in the order of its three-column text tables.
enum class Language { Turkish = 0, German = 1, English = 2 };

/// The language of a stored code: "TR" Turkish, "ALM" German, anything else English.
constexpr Language languageOfCode(std::string_view code) {
    return code == "TR" ? Language::Turkish : code == "ALM" ? Language::German : Language::English;
}

/// The code a language is stored by: "TR", "ALM" or "ENG".
constexpr std::string_view languageCode(Language language) {
    return language == Language::Turkish ? "TR" : language == Language::German ? "ALM" : "ENG";
}

/// The language of a device language name: "Turkish", "German", anything else English.
constexpr Language languageOfName(std::string_view name) {
    return name == "Turkish" ? Language::Turkish : name == "German" ? Language::German : Language::English;
}

/// The language of the code now stored (none stored reads English).
inline Language storedLanguage() { return languageOfCode(tv::store().getString(keys::Language)); }

/// One of three texts by language.
template <typename T>
constexpr T byLanguage(Language language, T turkish, T german, T english) {
    return language == Language::Turkish ? turkish : language == Language::German ? german : english;
}

} // namespace profile
