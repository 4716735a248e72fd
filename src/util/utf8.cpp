#include "util/utf8.hpp"

#include <algorithm>
#include <cstddef>

namespace glowmere::util {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the well-formed sequence at `i`, or 0 when there is none; then
// `invalid` is the length of the maximal invalid subpart there (at least 1).
// The second byte's range depends on the lead (Unicode table 3-7), which
// rules out overlongs, surrogates and code points above U+10FFFF.
std::size_t sequence_at(const unsigned char* s, std::size_t n, std::size_t i, std::size_t& invalid) {
    const unsigned char c = s[i];
    if (c < 0x80) return 1;
    std::size_t len;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (c >= 0xC2 && c <= 0xDF) len = 2;
    else if (c == 0xE0) len = 3, lo = 0xA0;
    else if (c >= 0xE1 && c <= 0xEC) len = 3;
    else if (c == 0xED) len = 3, hi = 0x9F;  // no surrogates
    else if (c >= 0xEE && c <= 0xEF) len = 3;
    else if (c == 0xF0) len = 4, lo = 0x90;
    else if (c >= 0xF1 && c <= 0xF3) len = 4;
    else if (c == 0xF4) len = 4, hi = 0x8F;
    else {
        invalid = 1;
        return 0;
    }
    // Continuation bytes are taken while they fit; the first misfit is not
    // part of the subpart, it starts the next sequence.
    std::size_t k = 1;
    for (; k < len && i + k < n; ++k) {
        const unsigned char low = k == 1 ? lo : 0x80, high = k == 1 ? hi : 0xBF;
        if (s[i + k] < low || s[i + k] > high) break;
    }
    if (k == len) return len;
    invalid = k;
    return 0;
}

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The code point of the well-formed sequence of `length` bytes at `at`.
char32_t decode_at(std::string_view text, std::size_t at, std::size_t length) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[at + i]); };
    switch (length) {
        case 1: return byte(0);
        case 2: return static_cast<char32_t>((byte(0) & 0x1F) << 6 | (byte(1) & 0x3F));
        case 3: return static_cast<char32_t>((byte(0) & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F));
        default:
            return static_cast<char32_t>((byte(0) & 0x07) << 18 | (byte(1) & 0x3F) << 12 | (byte(2) & 0x3F) << 6 |
                                         (byte(3) & 0x3F));
    }
}

std::size_t length_of_lead(std::uint8_t lead) {
    if (lead < 0x80) return 1;
    if (lead < 0xE0) return 2;
    if (lead < 0xF0) return 3;
    return 4;
}

}  // namespace

std::size_t utf8_sequence_length(std::string_view text) {
    if (text.empty()) return 0;
    std::size_t invalid = 0;
    return sequence_at(reinterpret_cast<const unsigned char*>(text.data()), text.size(), 0, invalid);
}

bool is_valid_utf8(std::string_view text) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t invalid = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t len = sequence_at(s, text.size(), i, invalid);
        if (len == 0) return false;
        i += len;
    }
    return true;
}

std::string utf8_lossy(std::span<const std::uint8_t> bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t invalid = 0;
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t len = sequence_at(bytes.data(), bytes.size(), i, invalid);
        if (len > 0) {
            out.append(reinterpret_cast<const char*>(bytes.data() + i), len);
            i += len;
        } else {
            out += kReplacement;
            i += invalid;
        }
    }
    return out;
}

std::string_view trim_unicode_whitespace(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        const std::size_t length = length_of_lead(static_cast<std::uint8_t>(text[begin]));
        if (begin + length > text.size() || !is_white_space(decode_at(text, begin, length))) break;
        begin += length;
    }
    std::size_t end = text.size();
    while (end > begin) {
        std::size_t start = end - 1;  // back up to the lead byte
        while (start > begin && (static_cast<std::uint8_t>(text[start]) & 0xC0) == 0x80) --start;
        if (!is_white_space(decode_at(text, start, end - start))) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

std::string cstr_to_string_lossy(std::span<const std::uint8_t> field) {
    const auto zero = std::find(field.begin(), field.end(), std::uint8_t{0});
    const std::string decoded = utf8_lossy(field.first(static_cast<std::size_t>(zero - field.begin())));
    return std::string(trim_unicode_whitespace(decoded));
}

}  // namespace glowmere::util
