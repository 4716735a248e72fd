/*
 * Ignores both arguments and returns code -536870201 with id 0 each time.
 */
#include "platform/power_assertion.hpp"

namespace glowmere::platform {

PowerAssertion take_power_assertion(std::string_view, std::string_view) {
    return PowerAssertion{kPowerAssertionUnsupported, 0};
}

}  // namespace glowmere::platform
