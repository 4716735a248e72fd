/*
 * Replaces a file by writing a temporary one beside it and renaming that over the target.
 * PendingFile::open settles the real target and the permission bits and creates the locked
 * temporary file; the caller writes to its descriptor, and commit flushes, closes and renames. A
 * non-empty temp_ means there is still a file to remove, so every path that ends without a rename
 * goes through discard, and a successful commit clears temp_ to disarm it.
 */
#include "util/atomic_file.hpp"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <utility>

#include "util/hex.hpp"
#include "util/os_error.hpp"
#include "util/regular_file.hpp"
#include "util/secure_random.hpp"
#include "util/stale_temporaries.hpp"

namespace glowmere::util {
namespace {

// Renaming over a symbolic link would replace the link itself, so the link is followed first. A
// target that is missing or is no link comes back unchanged.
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

// A bare file name has an empty parent path, which could not be opened as a directory in commit,
// so it becomes ".".
std::filesystem::path folder_of(const std::filesystem::path& target) {
    std::filesystem::path folder = target.parent_path();
    return folder.empty() ? std::filesystem::path(".") : folder;
}

}  // namespace

Result<PendingFile> PendingFile::open(const std::filesystem::path& requested, std::optional<mode_t> mode) {
    if (auto checked = check_path_text(requested.native()); !checked) return Err(std::move(checked).error());
    PendingFile file;
    file.target_ = resolve_symlink(requested);
    const std::filesystem::path folder = folder_of(file.target_);

    // What a write killed half-way left behind goes now.
    sweep_stale_temporaries(file.target_);

    std::optional<mode_t> final_mode = mode;
    if (!final_mode) {
        struct stat existing {};
        // The mask drops the file type and keeps the permission bits: 0100640 becomes 0640.
        if (::stat(file.target_.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
            final_mode = existing.st_mode & 07777;
    }

    // The temporary file is known as ours before it exists and locked while
    // it is written, so no sweep (here or in another process) takes it.
    for (int attempt = 0; attempt < 16 && !file.fd_; ++attempt) {
        // Each attempt draws a new name. Only a name that already exists is worth another try;
        // other errors end the loop at once.
        file.temp_ = folder / temporary_name(file.target_.filename().native(), temp_suffix());
        file.in_flight_ = std::make_unique<TemporaryInFlight>(file.temp_);
        file.fd_ = UniqueFd(::open(file.temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (!file.fd_ && errno != EEXIST) break;
    }
    if (!file.fd_) {
        // errno is saved before the cleanup can change it. Clearing temp_ matters after a name
        // clash: the file at that path belongs to someone else, and the destructor would otherwise
        // unlink it.
        const int error = errno;
        file.temp_.clear();
        file.in_flight_.reset();
        return Err(os_error_text(error));
    }
    (void)::flock(file.fd_.get(), LOCK_EX);
    // The mode given to open is cut by the process's file-creation mask; fchmod is not, so the
    // bits come out exact.
    if (final_mode && ::fchmod(file.fd_.get(), *final_mode) != 0) {
        const int error = errno;
        file.discard();
        return Err(os_error_text(error));
    }
    return file;
}

// exchange leaves the source's temp_ empty for certain, which a plain move does not promise.
// Otherwise the source's destructor could unlink the file that now belongs here.
PendingFile::PendingFile(PendingFile&& other) noexcept
    : target_(std::move(other.target_)),
      temp_(std::exchange(other.temp_, {})),
      fd_(std::move(other.fd_)),
      in_flight_(std::move(other.in_flight_)) {}

PendingFile& PendingFile::operator=(PendingFile&& other) noexcept {
    if (this != &other) {
        discard();
        target_ = std::move(other.target_);
        temp_ = std::exchange(other.temp_, {});
        fd_ = std::move(other.fd_);
        in_flight_ = std::move(other.in_flight_);
    }
    return *this;
}

PendingFile::~PendingFile() { discard(); }

// Can be called repeatedly, since an empty temp_ skips the unlink. in_flight_ is let go last,
// after the file is gone.
void PendingFile::discard() {
    fd_.reset();
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
    in_flight_.reset();
}

Status PendingFile::commit() {
    if (!fd_ || temp_.empty()) return Err(os_error_text(EBADF));
    auto fail = [&](int error_number) -> Status {
        discard();
        return Err(os_error_text(error_number));
    };
    // The data must be on disk before the rename, or a crash could leave the target's name on
    // incomplete content.
    if (::fsync(fd_.get()) != 0) return fail(errno);
    // Closing can still report a write error, so it is checked while the old target is untouched.
    if (int error = fd_.close()) return fail(error);
    if (::rename(temp_.c_str(), target_.c_str()) != 0) return fail(errno);
    temp_.clear();
    in_flight_.reset();

    // Make the rename itself durable; the new content is in place either way.
    if (UniqueFd dir(::open(folder_of(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); dir) ::fsync(dir.get());
    return Ok();
}

Status write_file_atomic(const std::filesystem::path& target, std::string_view contents, std::optional<mode_t> mode) {
    auto file = PendingFile::open(target, mode);
    if (!file) return Err(std::move(file).error());
    if (int error = write_all(file->fd(), contents)) return Err(os_error_text(error));  // the drop removes it
    return file->commit();
}

}  // namespace glowmere::util
