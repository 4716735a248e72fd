#include "app/command_line.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "project/data_files.hpp"
#include "util/ascii.hpp"
#include "util/os_error.hpp"
#include "util/unique_fd.hpp"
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

namespace {

// Non-blocking, so that a FIFO of that name cannot stall set-up.
std::optional<std::string> unreadable_reason(const std::string& path) {
    util::UniqueFd file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!file) return util::os_error_text(errno);
    struct stat st {};
    if (::fstat(file.get(), &st) == 0 && S_ISDIR(st.st_mode)) return std::string("is a directory");
    return std::nullopt;
}

}  // namespace

std::vector<UnreadableArgument> unreadable_project_file_arguments(std::span<const std::string> arguments) {
    std::vector<UnreadableArgument> unreadable;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        if (!is_project_file_name(arguments[i])) continue;
        if (auto reason = unreadable_reason(arguments[i])) unreadable.push_back({arguments[i], std::move(*reason)});
    }
    return unreadable;
}

std::optional<std::string> find_deep_link_argument(std::span<const std::string> arguments) {
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        if (arguments[i].starts_with(kDeepLinkPrefix)) return arguments[i];
    }
    return std::nullopt;
}

}  // namespace glowmere::app
