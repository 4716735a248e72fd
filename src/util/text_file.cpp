#include "util/text_file.hpp"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include "util/os_error.hpp"
#include "util/unique_fd.hpp"
#include "util/utf8.hpp"

namespace glowmere::util {

Result<std::string> read_utf8_file(const std::filesystem::path& path) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) return Err(os_error_text(errno));
    std::string text;
    char buffer[65536];
    while (true) {
        const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            return Err(os_error_text(errno));
        }
        if (got == 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    if (!is_valid_utf8(text)) return Err(std::string(kInvalidUtf8Text));
    return text;
}

}  // namespace glowmere::util
