/*
 * Checks an export's size against the fixed limit, then against the target folder's free space; a
 * size equal to either passes.
 */
#include "export/export_size.hpp"

#include <sys/statvfs.h>

#include <fmt/format.h>

#include "export/saturating_math.hpp"

namespace glowmere::exports {

util::Status check_export_size(const std::filesystem::path& target, std::uint64_t file_size) {
    if (file_size > kMaxExportFileSize)
        return util::Err(fmt::format("Export zu gross: {} Byte (hoechstens {} Byte)", file_size, kMaxExportFileSize));
    std::filesystem::path folder = target.parent_path();
    // A bare file name has no parent path, so the current folder is asked.
    if (folder.empty()) folder = ".";
    struct statvfs fs {};
    if (::statvfs(folder.c_str(), &fs) != 0) return util::Ok();
    // f_bavail counts blocks available to unprivileged users, in units of f_frsize.
    const std::uint64_t free_bytes = sat_mul(fs.f_bavail, fs.f_frsize);
    if (file_size > free_bytes)
        return util::Err(
            fmt::format("Nicht genug freier Speicherplatz fuer den Export: {} Byte benoetigt, {} Byte frei", file_size,
                        free_bytes));
    return util::Ok();
}

}  // namespace glowmere::exports
