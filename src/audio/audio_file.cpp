/*
 * Reads a whole regular file into memory, with a size limit. The checks run on the open
 * descriptor, not the path, so the file examined is the one read even if the path is replaced
 * meanwhile.
 */
#include "audio/audio_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "util/os_error.hpp"
#include "util/regular_file.hpp"
#include "util/unique_fd.hpp"

namespace glowmere::audio {

util::Result<std::vector<std::uint8_t>> read_audio_file(const std::filesystem::path& path, std::uint64_t limit) {
    if (auto checked = util::check_path_text(path.native()); !checked) return util::Err(std::move(checked).error());
    // Non-blocking open: a named pipe must not wait for a writer.
    util::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd) return util::Err(util::os_error_text(errno));
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) return util::Err(util::os_error_text(errno));
    if (S_ISDIR(info.st_mode)) return util::Err(util::os_error_text(EISDIR));
    if (!S_ISREG(info.st_mode)) return util::Err("not a regular file");
    const auto too_large = [limit] {
        // Shifting by 20 turns bytes into whole MiB, rounding down: 512 << 20 reads as "512 MiB",
        // a limit below 1 MiB as "0 MiB".
        return util::Err("the file is larger than " + std::to_string(limit >> 20) + " MiB");
    };
    // Refused before the reserve below, which therefore never asks for more than the limit.
    if (static_cast<std::uint64_t>(info.st_size) > limit) return too_large();

    std::vector<std::uint8_t> content;
    content.reserve(static_cast<std::size_t>(info.st_size));
    std::uint8_t buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            // A signal interrupted the read before any byte arrived; trying again loses nothing.
            if (errno == EINTR) continue;
            return util::Err(util::os_error_text(errno));
        }
        if (n == 0) break;
        // The file may grow while it is read.
        if (content.size() + static_cast<std::size_t>(n) > limit) return too_large();
        content.insert(content.end(), buffer, buffer + n);
    }
    return content;
}

}  // namespace glowmere::audio
