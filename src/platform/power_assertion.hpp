#pragma once

// Keeping the system from idling while frames must go out on time. The
// design asks the operating system for a power assertion and logs the
// outcome. Linux has no such call without a session bus client, which this
// build does not carry: the stand-in takes no assertion and reports the
// "unsupported" return code of the power-management interface.

#include <cstdint>
#include <string_view>

namespace glowmere::platform {

// The power-management interface's "unsupported" return code as a signed number.
inline constexpr std::int32_t kPowerAssertionUnsupported = -536870201;  // 0xE00002C7

struct PowerAssertion {
    std::int32_t code = 0;  // 0: taken
    std::uint32_t id = 0;   // valid when taken
};

PowerAssertion take_power_assertion(std::string_view type, std::string_view reason);

}  // namespace glowmere::platform
