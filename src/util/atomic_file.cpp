#include "util/atomic_file.hpp"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "util/hex.hpp"
#include "util/os_error.hpp"
#include "util/secure_random.hpp"
#include "util/unique_fd.hpp"

namespace glowmere::util {
namespace {

std::filesystem::path resolve_symlink(const std::filesystem::path& target) {
    struct stat link_info {};
    if (::lstat(target.c_str(), &link_info) != 0 || !S_ISLNK(link_info.st_mode)) return target;
    char resolved[PATH_MAX];
    if (::realpath(target.c_str(), resolved) == nullptr) return target;  // dangling: replace the link
    return resolved;
}

std::string temp_suffix() {
    std::uint8_t bytes[6] = {};
    (void)fill_random(bytes);  // uniqueness only; O_EXCL guards against clashes
    return hex_encode(bytes);
}

}  // namespace

Status write_file_atomic(const std::filesystem::path& requested, std::string_view contents,
                         std::optional<mode_t> mode) {
    const std::filesystem::path target = resolve_symlink(requested);
    std::filesystem::path folder = target.parent_path();
    if (folder.empty()) folder = ".";

    std::optional<mode_t> final_mode = mode;
    if (!final_mode) {
        struct stat existing {};
        if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
            final_mode = existing.st_mode & 07777;
    }

    std::filesystem::path temp;
    UniqueFd fd;
    for (int attempt = 0; attempt < 16 && !fd; ++attempt) {
        temp = folder / ("." + target.filename().string() + ".tmp-" + temp_suffix());
        fd = UniqueFd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (!fd && errno != EEXIST) break;
    }
    if (!fd) return Err(os_error_text(errno));

    auto fail = [&](int error_number) -> Status {
        fd.reset();
        ::unlink(temp.c_str());
        return Err(os_error_text(error_number));
    };

    if (final_mode && ::fchmod(fd.get(), *final_mode) != 0) return fail(errno);
    if (int error = write_all(fd.get(), contents)) return fail(error);
    if (::fsync(fd.get()) != 0) return fail(errno);
    if (int error = fd.close()) return fail(error);
    if (::rename(temp.c_str(), target.c_str()) != 0) return fail(errno);

    // Make the rename itself durable; the new content is in place either way.
    if (UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); dir) ::fsync(dir.get());
    return Ok();
}

}  // namespace glowmere::util
