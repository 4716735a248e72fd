#include "util/regular_file.hpp"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "util/os_error.hpp"
#include "util/unique_fd.hpp"

namespace glowmere::util {
namespace {

std::string limit_text(std::uint64_t limit) {
    if (limit >= kMiB && limit % kMiB == 0) return std::to_string(limit / kMiB) + " MiB";
    return std::to_string(limit) + " bytes";
}

}  // namespace

Status check_path_text(std::string_view path) {
    if (path.find('\0') != std::string_view::npos) return Err("path contains a NUL byte");
    return Ok();
}

std::string not_regular_text(const std::filesystem::path& path) { return "not a regular file: " + path.string(); }

std::string too_large_text(const std::filesystem::path& path, std::uint64_t limit) {
    return "file larger than " + limit_text(limit) + ": " + path.string();
}

Result<std::string> read_regular_file(const std::filesystem::path& path, std::uint64_t limit) {
    if (auto checked = check_path_text(path.native()); !checked) return Err(std::move(checked).error());

    // Looking before opening keeps devices from seeing an open at all; the
    // check after opening is the one that counts (the path may change between).
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return Err(os_error_text(errno));
    if (!S_ISREG(info.st_mode)) return Err(not_regular_text(path));

    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd) return Err(os_error_text(errno));
    if (::fstat(fd.get(), &info) != 0) return Err(os_error_text(errno));
    if (!S_ISREG(info.st_mode)) return Err(not_regular_text(path));
    if (static_cast<std::uint64_t>(info.st_size) > limit) return Err(too_large_text(path, limit));

    // The size is a hint only (files of /proc say 0, a file may grow while read).
    std::string content;
    content.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        const std::uint64_t room = limit - content.size() + 1;  // one byte more tells "too large"
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof buffer, room));
        const ssize_t got = ::read(fd.get(), buffer, want);
        if (got < 0) {
            if (errno == EINTR) continue;
            return Err(os_error_text(errno));
        }
        if (got == 0) break;
        content.append(buffer, static_cast<std::size_t>(got));
        if (content.size() > limit) return Err(too_large_text(path, limit));
    }
    return content;
}

}  // namespace glowmere::util
