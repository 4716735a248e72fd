#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace glowmere::exports {

inline constexpr std::size_t kDmxBlockSize = 512;

// One DMX universe's channels.
using DmxBlock = std::array<std::uint8_t, kDmxBlockSize>;

}  // namespace glowmere::exports
