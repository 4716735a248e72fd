#include "export/export_size.hpp"

#include <gtest/gtest.h>

#include <sys/statvfs.h>

#include <filesystem>

namespace glowmere::exports {
namespace {

TEST(ExportSize, Cap) {
    const auto folder = std::filesystem::temp_directory_path();
    EXPECT_TRUE(check_export_size(folder / "small.wled", 1000).ok());

    auto too_big = check_export_size(folder / "huge.wled", kMaxExportFileSize + 1);
    ASSERT_FALSE(too_big.ok());
    EXPECT_EQ(too_big.error(), "Export zu gross: 68719476737 Byte (hoechstens 68719476736 Byte)");

    // An unreadable folder is left to the file creation to report.
    EXPECT_TRUE(check_export_size("/no/such/folder/x.wled", 1000).ok());
}

TEST(ExportSize, FreeSpace) {
    const auto folder = std::filesystem::temp_directory_path();
    struct statvfs fs {};
    ASSERT_EQ(::statvfs(folder.c_str(), &fs), 0);
    const std::uint64_t free_bytes = std::uint64_t{fs.f_bavail} * fs.f_frsize;
    if (free_bytes + (1u << 30) > kMaxExportFileSize) GTEST_SKIP() << "more free space than the cap";
    auto no_room = check_export_size(folder / "big.wled", free_bytes + (1u << 30));
    ASSERT_FALSE(no_room.ok());
    EXPECT_EQ(no_room.error().rfind("Nicht genug freier Speicherplatz fuer den Export: ", 0), 0u) << no_room.error();
}

}  // namespace
}  // namespace glowmere::exports
