#include "app/command_line.hpp"

#include "project/data_files.hpp"
#include "util/ascii.hpp"
#include "util/utf8.hpp"

namespace glowmere::app {

bool is_project_file_name(std::string_view path) {
    // Full Unicode lower-casing maps exactly one non-ASCII character onto an
    // ASCII letter (the Kelvin sign onto 'k'), and 'k' is not in the
    // extension, so lower-casing the ASCII letters of the tail decides the
    // same. Texts that are not UTF-8 never match.
    if (path.size() < kProjectFileExtension.size() || !util::is_valid_utf8(path)) return false;
    return util::equals_ascii_lower(path.substr(path.size() - kProjectFileExtension.size()), kProjectFileExtension);
}

std::optional<std::string> find_project_file_argument(std::span<const std::string> arguments) {
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (is_project_file_name(argument) && project::file_exists(argument)) return argument;
    }
    return std::nullopt;
}

std::optional<std::string> find_deep_link_argument(std::span<const std::string> arguments) {
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        if (arguments[i].starts_with(kDeepLinkPrefix)) return arguments[i];
    }
    return std::nullopt;
}

}  // namespace glowmere::app
