#pragma once

// The file formats' multi-byte numbers: low byte first.

#include <array>
#include <cstddef>
#include <cstdint>

namespace glowmere::exports {

// The low N bytes of v.
template <std::size_t N>
constexpr std::array<std::uint8_t, N> little_endian(std::uint64_t v) {
    std::array<std::uint8_t, N> bytes{};
    for (std::size_t i = 0; i < N; ++i) bytes[i] = static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF);
    return bytes;
}

}  // namespace glowmere::exports
