/*
 * Walks the text once, asking control_at at each position whether an escaped sequence starts
 * there, and copies the stretches between such sequences as whole runs.
 */
#include "util/control_escape.hpp"

namespace glowmere::util {
namespace {

void append_code_point(std::string& out, unsigned code) {
    static constexpr char kDigits[] = "0123456789abcdef";
    out += "\\u{";
    bool started = false;
    // Four hex digits are enough, as the largest code passed in is 0x2029. Leading zeros are
    // dropped but the last digit stays: 0x1B gives 1b, 0 gives 0.
    for (int shift = 12; shift >= 0; shift -= 4) {
        const unsigned digit = (code >> shift) & 0xF;
        if (!started && digit == 0 && shift > 0) continue;
        started = true;
        out += kDigits[digit];
    }
    out += '}';
}

// The length of the escaped sequence starting at `i`, or 0; `code` is set.
std::size_t control_at(std::string_view text, std::size_t i, unsigned& code) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) {
        code = c;
        return 1;
    }
    // A sequence cut off by the end of the text fails the length test and is kept as it is.
    if (c == 0xC2 && i + 1 < text.size()) {  // U+0080..U+009F
        const auto next = static_cast<unsigned char>(text[i + 1]);
        if (next >= 0x80 && next <= 0x9F) {
            // After 0xC2 the second byte equals the code point: C2 85 is U+0085.
            code = next;
            return 2;
        }
    }
    if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80) {
        const auto last = static_cast<unsigned char>(text[i + 2]);
        if (last == 0xA8 || last == 0xA9) {  // U+2028, U+2029
            // 0xA8 gives 0x2000 + 0xA8 - 0x80 = 0x2028.
            code = 0x2000u + last - 0x80u;
            return 3;
        }
    }
    return 0;
}

}  // namespace

void append_escaping_controls(std::string& out, std::string_view text) {
    std::size_t plain = 0;  // start of the run not yet copied
    for (std::size_t i = 0; i < text.size();) {
        unsigned code = 0;
        const std::size_t length = control_at(text, i, code);
        if (length == 0) {
            ++i;
            continue;
        }
        out.append(text.substr(plain, i - plain));
        switch (code) {
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default: append_code_point(out, code);
        }
        i += length;
        plain = i;
    }
    // Copies the tail, which is the whole text when nothing was escaped.
    out.append(text.substr(plain));
}

}  // namespace glowmere::util
