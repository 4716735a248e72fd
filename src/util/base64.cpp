/*
 * Converts between bytes and padded base64 text in the standard alphabet. Encoding grows the
 * output once and fills it three bytes at a time, with the one or two bytes left at the end
 * handled apart. Decoding is strict: it looks each character up in a table built at compile time
 * from the same alphabet, and refuses whitespace, missing padding and non-zero spare bits.
 */
#include "util/base64.hpp"

#include <array>

#include <fmt/format.h>

namespace glowmere::util {
namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// All 256 byte values have an entry, so any input byte can serve as an index. Those outside the
// alphabet, '=' included, hold -1.
constexpr std::array<std::int8_t, 256> make_decode_table() {
    std::array<std::int8_t, 256> table{};
    for (auto& v : table) v = -1;
    for (std::size_t i = 0; i < kAlphabet.size(); ++i)
        table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
    return table;
}
constexpr auto kDecode = make_decode_table();

std::string describe_char(char c) {
    auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x7f) return std::string(1, c);
    return fmt::format("\\x{:02x}", u);
}

}  // namespace

// Keeps what `out` already holds. `bytes` must not point into `out`, because the resize may move
// its storage.
void base64_append(std::string& out, std::span<const std::uint8_t> bytes) {
    const std::size_t start = out.size();
    out.resize(start + base64_encoded_size(bytes.size()));
    char* p = out.data() + start;
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // "Man" is 0x4D616E, which splits into 19, 22, 5 and 46 and gives "TWFu".
        const std::uint32_t v = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
        *p++ = kAlphabet[(v >> 18) & 63];
        *p++ = kAlphabet[(v >> 12) & 63];
        *p++ = kAlphabet[(v >> 6) & 63];
        *p++ = kAlphabet[v & 63];
    }
    const std::size_t rest = bytes.size() - i;
    // One byte fills two characters, the second padded with four zero bits: "M" gives "TQ==". Two
    // bytes fill three: "Ma" gives "TWE=".
    if (rest == 1) {
        const std::uint32_t v = std::uint32_t{bytes[i]} << 16;
        *p++ = kAlphabet[(v >> 18) & 63];
        *p++ = kAlphabet[(v >> 12) & 63];
        *p++ = '=';
        *p++ = '=';
    } else if (rest == 2) {
        const std::uint32_t v = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8);
        *p++ = kAlphabet[(v >> 18) & 63];
        *p++ = kAlphabet[(v >> 12) & 63];
        *p++ = kAlphabet[(v >> 6) & 63];
        *p++ = '=';
    }
}

std::string base64_encode(std::span<const std::uint8_t> bytes) {
    std::string out;
    base64_append(out, bytes);
    return out;
}

std::string base64_encode(std::string_view bytes) {
    return base64_encode(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

Result<std::vector<std::uint8_t>> base64_decode(std::string_view text) {
    if (text.size() % 4 != 0) return Err(fmt::format("invalid length {}", text.size()));
    std::size_t padding = 0;
    // Looking at the second-last character is in bounds, as non-empty text has at least four here.
    if (!text.empty() && text.back() == '=') padding = (text[text.size() - 2] == '=') ? 2 : 1;
    std::vector<std::uint8_t> out;
    out.reserve(text.size() / 4 * 3);
    const std::size_t data_end = text.size() - padding;
    std::uint32_t acc = 0;
    int bits = 0;
    for (std::size_t i = 0; i < data_end; ++i) {
        const std::int8_t v = kDecode[static_cast<unsigned char>(text[i])];
        if (v < 0) {
            // At most two trailing '=' were cut off as padding, so one met here is misplaced, as
            // in "A===".
            if (text[i] == '=') return Err(std::string("invalid padding"));
            return Err(fmt::format("invalid character '{}' at position {}", describe_char(text[i]), i));
        }
        // Older bits may shift out of the top of acc; only the lowest `bits` are still unread, at
        // most 12. For "TQ==" the 12 bits yield 0x4D and leave four zeros; "TR==" leaves 0001 and
        // is refused below.
        acc = (acc << 6) | static_cast<std::uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<std::uint8_t>((acc >> bits) & 0xff));
        }
    }
    // Bits left over from the last group must be zero (one spelling per byte string).
    if (bits > 0 && (acc & ((1u << bits) - 1)) != 0) return Err(std::string("invalid padding"));
    return out;
}

}  // namespace glowmere::util
