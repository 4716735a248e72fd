#pragma once

// ASCII letter case, hex digits and the visible-ASCII class, for protocol
// texts (header values, media types, file extensions, number words, URLs)
// where only ASCII letters fold and Unicode rules must not apply.

#include <string>
#include <string_view>

namespace glowmere::util {

inline bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

inline bool is_ascii_hex_digit(char c) { return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

inline char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The value of a hex digit (one that is_ascii_hex_digit accepts).
inline int ascii_hex_value(char c) { return is_ascii_digit(c) ? c - '0' : ascii_lower(c) - 'a' + 10; }

inline std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = ascii_lower(c);
    return out;
}

// `text` equals `lower` (written in lower case) but for the case of ASCII letters.
inline bool equals_ascii_lower(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (ascii_lower(text[i]) != lower[i]) return false;
    return true;
}

// Only visible ASCII (0x20 to 0x7E) and tab: what a header value may hold.
inline bool is_visible_ascii_or_tab(std::string_view text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte != '\t' && (byte < 0x20 || byte > 0x7E)) return false;
    }
    return true;
}

}  // namespace glowmere::util
