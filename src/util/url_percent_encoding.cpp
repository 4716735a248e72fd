/*
 * Writes the bytes a URL part cannot hold as "%XX" and turns such escapes back into bytes.
 * Encoding works byte by byte, so a multi-byte UTF-8 character becomes several escapes. '%' itself
 * is in no set, so escapes already in the text are not encoded twice.
 */
#include "util/url_percent_encoding.hpp"

#include "util/ascii.hpp"

namespace glowmere::util {
namespace {

// The sets nest: Userinfo contains Path, which contains Query. Fragment stands apart, as it holds
// '`' but not '#'.
bool in_set(unsigned char c, PercentEncodeSet set) {
    if (c < 0x20 || c > 0x7e) return true;
    switch (set) {
        case PercentEncodeSet::C0Control: return false;
        case PercentEncodeSet::Fragment: return c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
        case PercentEncodeSet::Query: return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
        case PercentEncodeSet::SpecialQuery: return in_set(c, PercentEncodeSet::Query) || c == '\'';
        case PercentEncodeSet::Path:
            return in_set(c, PercentEncodeSet::Query) || c == '?' || c == '`' || c == '{' || c == '}';
        case PercentEncodeSet::Userinfo:
            return in_set(c, PercentEncodeSet::Path) || c == '/' || c == ':' || c == ';' || c == '=' || c == '@' ||
                   (c >= '[' && c <= '^') || c == '|';
    }
    return false;
}

}  // namespace

void append_percent_encoded(std::string& out, unsigned char c, PercentEncodeSet set) {
    if (in_set(c, set)) {
        static constexpr char kHex[] = "0123456789ABCDEF";
        out += '%';
        out += kHex[c >> 4];
        out += kHex[c & 15];
    } else {
        out += static_cast<char>(c);
    }
}

std::string percent_encode(std::string_view text, PercentEncodeSet set) {
    std::string out;
    for (unsigned char c : text) append_percent_encoded(out, c, set);
    return out;
}

std::string percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A '%' among the last two bytes is copied unchanged. Decoded bytes are not looked at
        // again, so "%2541" gives "%41", not "A".
        if (text[i] == '%' && i + 2 < text.size() && is_ascii_hex_digit(text[i + 1]) &&
            is_ascii_hex_digit(text[i + 2])) {
            out += static_cast<char>(ascii_hex_value(text[i + 1]) * 16 + ascii_hex_value(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace glowmere::util
