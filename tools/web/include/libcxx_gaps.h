// Forced into every file of the browser build: what emscripten's C++ library (libc++ 13) lacks
// of C++20 and the game uses: std::bit_cast and std::from_chars for floating point.
#pragma once
#if defined(__cplusplus) && defined(__EMSCRIPTEN__)
#include <__config>
#if _LIBCPP_VERSION < 14000
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <string>
#include <system_error>

namespace std {

template <class To, class From>
constexpr To bit_cast(const From& from) noexcept {
    return __builtin_bit_cast(To, from);
}

namespace libcxx_gaps {
// from_chars' grammar: no leading space or '+', no hexadecimal prefix in the general format.
template <class T, class Convert>
from_chars_result floatFromChars(const char* first, const char* last, T& value, chars_format fmt, Convert convert) {
    if (first == last || std::isspace(static_cast<unsigned char>(*first)) || *first == '+') return {first, errc::invalid_argument};
    std::string text(first, last);
    if (fmt != chars_format::hex) {
        const size_t digits = text[0] == '-' ? 1 : 0;
        if (text.size() > digits + 1 && text[digits] == '0' && (text[digits + 1] == 'x' || text[digits + 1] == 'X'))
            text.resize(digits + 1);
    }
    char* end = nullptr;
    errno = 0;
    const T parsed = convert(text.c_str(), &end);
    if (end == text.c_str()) return {first, errc::invalid_argument};
    const char* stop = first + (end - text.c_str());
    if (errno == ERANGE) return {stop, errc::result_out_of_range};
    value = parsed;
    return {stop, errc{}};
}
} // namespace libcxx_gaps

inline from_chars_result from_chars(const char* first, const char* last, double& value,
                                    chars_format fmt = chars_format::general) {
    return libcxx_gaps::floatFromChars(first, last, value, fmt, [](const char* s, char** e) { return std::strtod(s, e); });
}
inline from_chars_result from_chars(const char* first, const char* last, float& value,
                                    chars_format fmt = chars_format::general) {
    return libcxx_gaps::floatFromChars(first, last, value, fmt, [](const char* s, char** e) { return std::strtof(s, e); });
}

} // namespace std
#endif
#endif
