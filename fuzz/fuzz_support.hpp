#pragma once

// Shared bits of the fuzz targets: the input as text, a check that stops the
// run, and a selector byte that picks one of several readers of a target.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace glowmere::fuzz {

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

inline void check(bool condition) {
    if (!condition) std::abort();
}

// The first byte chooses among `count` readers; the rest is their input.
// Golden files start with '{' or '[', so those pick reader 0 and 1 too.
struct Selected {
    unsigned which = 0;
    std::string_view text;
};
inline Selected select(std::string_view input, unsigned count) {
    if (input.empty()) return {0, input};
    const auto first = static_cast<unsigned char>(input.front());
    if (first == '{' || first == '[' || first == ' ' || first == '\n') return {first == '[' ? 1u % count : 0u, input};
    return {first % count, input.substr(1)};
}

// A text that reads is written; what was written must read again and write
// to the very same text.
template <class Read, class Write>
void check_round_trip(std::string_view text, Read read, Write write) {
    auto value = read(text);
    if (!value) return;
    const std::string written = write(*value);
    auto again = read(written);
    check(again.ok());
    check(write(*again) == written);
}

}  // namespace glowmere::fuzz
