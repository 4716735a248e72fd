/*
 * Builds the start-up context by taking over the file table, and reduces a dotted version text to
 * two bytes.
 */
#include "app/app_config.hpp"

#include <algorithm>
#include <charconv>
#include <utility>

namespace glowmere::app {

ApplicationContext build_application_context(EmbeddedFiles files) { return ApplicationContext{std::move(files)}; }

std::array<std::uint8_t, 2> version_major_minor(std::string_view version) {
    std::array<std::uint64_t, 2> parts{0, 0};
    std::size_t start = 0;
    for (std::size_t i = 0; i < 2 && start <= version.size(); ++i) {
        // Without another dot the part runs to the end and start passes the size, so "2" gives 2,
        // 0.
        const std::size_t dot = std::min(version.find('.', start), version.size());
        std::from_chars(version.data() + start, version.data() + dot, parts[i]);
        start = dot + 1;
    }
    return {static_cast<std::uint8_t>(parts[0] & 0xff), static_cast<std::uint8_t>(parts[1] & 0xff)};
}

}  // namespace glowmere::app
