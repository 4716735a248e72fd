#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "util/result.hpp"
#include "util/stale_temporaries.hpp"
#include "util/unique_fd.hpp"

namespace glowmere::util {

// A new file that replaces `target` only when committed: the bytes go to a
// temporary file in the target's folder, and commit() flushes it to disk and
// renames it over the target. Dropped without a commit (or after a failed
// one), the temporary file is removed and the old target stays as it was.
//
// `mode` sets the new file's permission bits exactly (0600 for settings that
// hold a token hash); without it an existing file keeps its bits and a new one
// gets 0666 less the process's file-creation mask. A symbolic link at the
// target is written through, not replaced. Temporary files of the same target
// that an earlier, killed write left behind are removed on open (see
// stale_temporaries.hpp). Errors are the operating system's text ("No space
// left on device") or "path contains a NUL byte", for callers to prefix.
class PendingFile {
public:
    static Result<PendingFile> open(const std::filesystem::path& target, std::optional<mode_t> mode = std::nullopt);

    PendingFile(PendingFile&& other) noexcept;
    PendingFile& operator=(PendingFile&& other) noexcept;
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;
    ~PendingFile();

    // Where the bytes go until commit(); -1 once committed.
    int fd() const { return fd_.get(); }
    // The file that commit() replaces (a symbolic link resolved).
    const std::filesystem::path& target() const { return target_; }

    // fsync, close, rename. Every failure removes the temporary file.
    Status commit();
    // Removes the temporary file now; the target stays as it was.
    void discard();

private:
    PendingFile() = default;

    std::filesystem::path target_;
    std::filesystem::path temp_;
    UniqueFd fd_;
    std::unique_ptr<TemporaryInFlight> in_flight_;
};

// Replaces the file at `target` whole through a PendingFile, so readers see
// either the old or the new content.
Status write_file_atomic(const std::filesystem::path& target, std::string_view contents,
                         std::optional<mode_t> mode = std::nullopt);

}  // namespace glowmere::util
