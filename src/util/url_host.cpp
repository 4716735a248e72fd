/*
 * Turns the host text of a URL into its serialised form or an error reason. A bracketed text is
 * read into eight 16-bit pieces and written back from them. Without brackets the scheme kind
 * decides: an opaque host is checked and percent-encoded, while a domain is decoded, lower-cased
 * and checked, then goes to the IPv4 reader if its last label looks like a number. From there a
 * failed IPv4 read is an error, not a return to the domain.
 */
#include "util/url_host.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "util/ascii.hpp"
#include "util/url_percent_encoding.hpp"
#include "util/utf8.hpp"

namespace glowmere::util {
namespace {

bool is_forbidden_host_char(unsigned char c) {
    switch (c) {
        case 0x00:
        case '\t':
        case '\n':
        case '\r':
        case ' ':
        case '#':
        case '/':
        case ':':
        case '<':
        case '>':
        case '?':
        case '@':
        case '[':
        case '\\':
        case ']':
        case '^':
        case '|': return true;
        default: return false;
    }
}

// A '%' still present after decoding, from "%25" or a broken escape, makes a domain invalid, while
// an opaque host may contain one.
bool is_forbidden_domain_char(unsigned char c) {
    return is_forbidden_host_char(c) || c <= 0x1f || c == '%' || c == 0x7f;
}

// --- IPv6 ---

using Ipv6Pieces = std::array<std::uint16_t, 8>;

// The address text with a read position; a byte past the end reads as -1.
struct Ipv6Text {
    std::string_view input;
    std::size_t p = 0;

    // The unsigned cast keeps bytes from 0x80 on positive, so none of them can equal the -1 that
    // marks the end.
    int at(std::size_t i) const { return i < input.size() ? static_cast<unsigned char>(input[i]) : -1; }
    int current() const { return at(p); }
    bool digit() const { return current() != -1 && is_ascii_digit(static_cast<char>(current())); }
    bool hex_digit() const { return current() != -1 && is_ascii_hex_digit(static_cast<char>(current())); }
};

// The dotted IPv4 form that ends an address ("::ffff:1.2.3.4"), read from the
// position of its first number into the pieces from `piece` on (at most 6).
bool read_embedded_ipv4(Ipv6Text& text, Ipv6Pieces& address, int& piece) {
    int numbers_seen = 0;
    while (text.current() != -1) {
        int ipv4_piece = -1;
        if (numbers_seen > 0) {
            // Numbers after the first need a dot before them, and nothing may follow the fourth:
            // "1.2.3.4." fails here.
            if (text.current() == '.' && numbers_seen < 4) ++text.p;
            else return false;
        }
        if (!text.digit()) return false;
        while (text.digit()) {
            const int number = text.current() - '0';
            // A zero may only stand alone: "0" is accepted, "01" fails.
            if (ipv4_piece == -1) ipv4_piece = number;
            else if (ipv4_piece == 0) return false;
            else ipv4_piece = ipv4_piece * 10 + number;
            if (ipv4_piece > 255) return false;
            ++text.p;
        }
        // Two numbers share a piece, high byte first: 1 and 2 give 0x0102, 3 and 4 give 0x0304.
        // This needs the piece to be zero beforehand.
        address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece;
    }
    return numbers_seen == 4;
}

// The pieces after a "::" move to the end; the ones between become 0.
void expand_compression(Ipv6Pieces& address, int piece, int compress) {
    // The pieces read after the "::" are swapped to the end, last one first. For "1::2:3" piece is
    // 4 and compress is 2, so index 3 goes to 7 and index 2 to 6.
    int swaps = piece - compress;
    piece = 7;
    while (piece != 0 && swaps > 0) {
        std::swap(address[piece], address[compress + swaps - 1]);
        --piece;
        --swaps;
    }
}

// The eight pieces of the text between the brackets; none: not an address.
std::optional<Ipv6Pieces> read_ipv6_pieces(std::string_view input) {
    Ipv6Pieces address{};
    int piece = 0;
    std::optional<int> compress;
    Ipv6Text text{input};
    if (text.current() == ':') {
        if (text.at(text.p + 1) != ':') return std::nullopt;
        text.p += 2;
        // The "::" itself takes up one piece, which stays zero, and compress is the index after
        // it. "::1" therefore stores its 1 at index 1 until the expansion moves it to 7.
        compress = ++piece;
    }
    while (text.current() != -1) {
        if (piece == 8) return std::nullopt;
        if (text.current() == ':') {
            if (compress) return std::nullopt;
            ++text.p;
            compress = ++piece;
            continue;
        }
        int value = 0, length = 0;
        while (length < 4 && text.hex_digit()) {
            value = value * 16 + ascii_hex_value(static_cast<char>(text.current()));
            ++text.p;
            ++length;
        }
        if (text.current() == '.') {
            if (length == 0) return std::nullopt;
            // The digits were read as hex but belong to a decimal number, so step back and read
            // them again.
            text.p -= static_cast<std::size_t>(length);
            // The IPv4 tail fills two pieces, so it can start at index 6 at the latest.
            if (piece > 6 || !read_embedded_ipv4(text, address, piece)) return std::nullopt;
            break;
        } else if (text.current() == ':') {
            ++text.p;
            // A single ':' needs something after it: "1:" fails here, while "1::" goes on to the
            // compression branch.
            if (text.current() == -1) return std::nullopt;
        } else if (text.current() != -1) {
            return std::nullopt;
        }
        address[piece] = static_cast<std::uint16_t>(value);
        ++piece;
    }
    if (compress) expand_compression(address, piece, *compress);
    else if (piece != 8) return std::nullopt;
    return address;
}

// "[…]" with lower-case hex pieces; the first longest run of two or more zero
// pieces becomes "::".
std::string serialize_ipv6(const Ipv6Pieces& address) {
    // Starting at length 1 keeps a lone zero from being shortened; the strict comparison below
    // keeps the first of equal runs.
    int best_start = -1, best_len = 1;
    for (int i = 0; i < 8;) {
        if (address[i] != 0) {
            ++i;
            continue;
        }
        int j = i;
        while (j < 8 && address[j] == 0) ++j;
        if (j - i > best_len) best_start = i, best_len = j - i;
        i = j;
    }
    std::string out = "[";
    bool ignore0 = false;
    for (int i = 0; i < 8; ++i) {
        if (ignore0 && address[i] == 0) continue;
        ignore0 = false;
        if (best_start == i) {
            // An earlier piece has already written one ':', so only a run at the start needs both:
            // 1,0,0,0,0,0,2,3 gives "[1::2:3]".
            out += (i == 0) ? "::" : ":";
            ignore0 = true;
            continue;
        }
        out += fmt::format("{:x}", address[i]);
        if (i != 7) out += ':';
    }
    out += ']';
    return out;
}

Result<std::string> parse_ipv6(std::string_view input) {
    const auto address = read_ipv6_pieces(input);
    if (!address) return Err("invalid IPv6 address");
    return serialize_ipv6(*address);
}

// --- IPv4 ---

// One IPv4 part: decimal, 0x hex or 0-prefixed octal. nullopt: not a number.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view s) {
    if (s.empty()) return std::nullopt;
    int radix = 10;
    if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        s.remove_prefix(2);
        radix = 16;
    } else if (s.size() >= 2 && s[0] == '0') {
        s.remove_prefix(1);
        radix = 8;
    }
    if (s.empty()) return 0;
    std::uint64_t value = 0;
    for (char c : s) {
        int d;
        if (radix == 16 && is_ascii_hex_digit(c)) d = ascii_hex_value(c);
        else if (radix == 10 && is_ascii_digit(c)) d = c - '0';
        else if (radix == 8 && c >= '0' && c <= '7') d = c - '0';
        else return std::nullopt;
        value = value * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(d);
        // The cap, just under 2^40, stays above parse_ipv4's largest limit of 2^32 and leaves room
        // for the next multiplication, however long the text is.
        if (value > 0xffffffffull * 256) value = 0xffffffffull * 256;  // saturate: too big anyway
    }
    return value;
}

// Gives at least one part, with empty ones for leading, trailing or doubled dots. The views point
// into the caller's text.
std::vector<std::string_view> split_dots(std::string_view s) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t dot = s.find('.', start);
        if (dot == std::string_view::npos) {
            parts.push_back(s.substr(start));
            break;
        }
        parts.push_back(s.substr(start, dot - start));
        start = dot + 1;
    }
    return parts;
}

bool ends_in_number(std::string_view domain) {
    auto parts = split_dots(domain);
    if (parts.back().empty()) {
        if (parts.size() == 1) return false;
        parts.pop_back();
    }
    std::string_view last = parts.back();
    if (!last.empty() && last.find_first_not_of("0123456789") == std::string_view::npos) return true;
    return parse_ipv4_number(last).has_value();
}

Result<std::string> parse_ipv4(std::string_view domain) {
    auto parts = split_dots(domain);
    if (parts.back().empty() && parts.size() > 1) parts.pop_back();
    if (parts.size() > 4) return Err("invalid IPv4 address");
    std::vector<std::uint64_t> numbers;
    for (auto part : parts) {
        auto n = parse_ipv4_number(part);
        if (!n) return Err("invalid IPv4 address");
        numbers.push_back(*n);
    }
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i)
        if (numbers[i] > 255) return Err("invalid IPv4 address");
    const std::uint64_t limit = 1ull << (8 * (5 - numbers.size()));
    if (numbers.back() >= limit) return Err("invalid IPv4 address");
    std::uint64_t ipv4 = numbers.back();
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) ipv4 += numbers[i] << (8 * (3 - i));
    return fmt::format("{}.{}.{}.{}", (ipv4 >> 24) & 255, (ipv4 >> 16) & 255, (ipv4 >> 8) & 255, ipv4 & 255);
}

// --- the two other kinds ---

Result<std::string> parse_opaque_host(std::string_view input) {
    for (unsigned char c : input)
        if (is_forbidden_host_char(c)) return Err("forbidden host code point");
    // '%' is neither forbidden nor in this set, so existing escapes stay as they are.
    return percent_encode(input, PercentEncodeSet::C0Control);
}

Result<std::string> parse_domain(std::string_view input) {
    // Decoding comes first so that the checks see the resulting characters: "a%2Fb" becomes "a/b"
    // and is rejected.
    std::string domain = percent_decode(input);
    if (!is_valid_utf8(domain)) return Err("invalid host");
    std::string ascii = ascii_lower(domain);
    if (ascii.empty()) return Err("empty host");
    for (unsigned char c : ascii)
        if (is_forbidden_domain_char(c)) return Err("forbidden domain code point");
    if (ends_in_number(ascii)) return parse_ipv4(ascii);
    return ascii;
}

}  // namespace

Result<std::string> parse_url_host(std::string_view input, bool special_scheme) {
    if (!input.empty() && input.front() == '[') {
        // The closing bracket must be the last character, so a port has to be cut off beforehand.
        if (input.back() != ']' || input.size() < 2) return Err("invalid IPv6 address");
        return parse_ipv6(input.substr(1, input.size() - 2));
    }
    if (!special_scheme) return parse_opaque_host(input);
    return parse_domain(input);
}

}  // namespace glowmere::util
