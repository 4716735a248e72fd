#include "util/os_error.hpp"

#include <fmt/format.h>
#include <string.h>

namespace glowmere::util {

std::string os_error_text(int error_number) {
    char buffer[256];
    // GNU strerror_r: returns the text, which may or may not live in buffer.
    const char* text = strerror_r(error_number, buffer, sizeof buffer);
    return text ? std::string(text) : fmt::format("Unknown error {}", error_number);
}

}  // namespace glowmere::util
