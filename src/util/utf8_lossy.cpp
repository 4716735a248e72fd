/*
 * Turns raw byte fields into valid UTF-8 text and trims white space from it. The decoder copies
 * well-formed sequences and replaces broken ones, using a table of lead bytes to know what may
 * follow. Trimming decodes code points from both ends and relies on valid input, which is why the
 * fixed-field reader cuts at the zero byte, then decodes, then trims.
 */
#include "util/utf8_lossy.hpp"

#include <algorithm>

namespace glowmere::util {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

struct LeadByte {
    int continuation = -1;  // bytes after the lead; -1: not a lead byte
    std::uint8_t second_low = 0x80;
    std::uint8_t second_high = 0xBF;
};

// The ranges of well-formed UTF-8 (Unicode table 3-7): the second byte's
// range depends on the lead, which rules out overlongs and surrogates.
LeadByte lead_of(std::uint8_t b) {
    if (b >= 0xC2 && b <= 0xDF) return {1};
    if (b == 0xE0) return {2, 0xA0, 0xBF};
    // Must be tested before the E1 to EF range, which includes ED and would let surrogates
    // through.
    if (b == 0xED) return {2, 0x80, 0x9F};
    if (b >= 0xE1 && b <= 0xEF) return {2};
    if (b == 0xF0) return {3, 0x90, 0xBF};
    if (b >= 0xF1 && b <= 0xF3) return {3};
    if (b == 0xF4) return {3, 0x80, 0x8F};
    // Stray continuation bytes, C0, C1 and F5 to FF end up here.
    return {};
}

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

// Length and value of the valid UTF-8 sequence starting at `at`.
std::size_t sequence_length(std::uint8_t lead) {
    // Sorts by range alone, so it is right only for a real lead byte; a continuation byte would
    // count as 2.
    if (lead < 0x80) return 1;
    if (lead < 0xE0) return 2;
    if (lead < 0xF0) return 3;
    return 4;
}

char32_t decode_at(std::string_view text, std::size_t at, std::size_t length) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[at + i]); };
    switch (length) {
        case 1: return byte(0);
        case 2: return static_cast<char32_t>((byte(0) & 0x1F) << 6 | (byte(1) & 0x3F));
        // The lead gives the top four bits and each further byte six: E2 80 89 gives 0x2000 | 0 |
        // 9 = U+2009, a thin space.
        case 3: return static_cast<char32_t>((byte(0) & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F));
        default:
            return static_cast<char32_t>((byte(0) & 0x07) << 18 | (byte(1) & 0x3F) << 12 | (byte(2) & 0x3F) << 6 |
                                         (byte(3) & 0x3F));
    }
}

}  // namespace

std::string utf8_lossy(std::span<const std::uint8_t> bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::uint8_t b = bytes[i];
        if (b < 0x80) {
            out.push_back(static_cast<char>(b));
            ++i;
            continue;
        }
        const LeadByte lead = lead_of(b);
        if (lead.continuation < 0) {
            out += kReplacement;
            ++i;
            continue;
        }
        // Take continuation bytes while they fit; the first misfit is not
        // consumed, it starts the next sequence.
        std::size_t j = i + 1;
        bool complete = true;
        for (int k = 0; k < lead.continuation; ++k, ++j) {
            const std::uint8_t low = k == 0 ? lead.second_low : 0x80;
            const std::uint8_t high = k == 0 ? lead.second_high : 0xBF;
            // Input that ends inside a sequence counts as a misfit too. E2 82 41 stops at 41 and
            // gives one U+FFFD, then "A"; ED A0 80 stops at A0 and gives three, as A0 and 80 are
            // no lead bytes.
            if (j >= bytes.size() || bytes[j] < low || bytes[j] > high) {
                complete = false;
                break;
            }
        }
        if (complete)
            out.append(reinterpret_cast<const char*>(bytes.data() + i), j - i);
        else
            out += kReplacement;
        // j is at least i + 1, so the loop moves on even after a misfit.
        i = j;
    }
    return out;
}

std::string_view trim_unicode_whitespace(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        const std::size_t length = sequence_length(static_cast<std::uint8_t>(text[begin]));
        if (begin + length > text.size() || !is_white_space(decode_at(text, begin, length))) break;
        begin += length;
    }
    std::size_t end = text.size();
    // Stopping at begin makes a text of white space alone come out empty.
    while (end > begin) {
        std::size_t start = end - 1;  // back up to the lead byte
        while (start > begin && (static_cast<std::uint8_t>(text[start]) & 0xC0) == 0x80) --start;
        // In valid UTF-8, start now sits on the lead byte, so end - start is the length of the
        // last sequence.
        if (!is_white_space(decode_at(text, start, end - start))) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

std::string cstr_to_string_lossy(std::span<const std::uint8_t> field) {
    const auto zero = std::find(field.begin(), field.end(), std::uint8_t{0});
    const std::string decoded = utf8_lossy(field.first(static_cast<std::size_t>(zero - field.begin())));
    // The trimmed view points into the local string, so it is copied before that string goes away.
    return std::string(trim_unicode_whitespace(decoded));
}

}  // namespace glowmere::util
