#include "export/export_size.hpp"

#include <gtest/gtest.h>

#include <sys/statvfs.h>

#include <filesystem>
#include <string>
#include <vector>

#include "export/export_target.hpp"
#include "support/private_tmpfs.hpp"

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

// On a file system of the test's own: a 1 MiB tmpfs, empty, has exactly
// 1048576 bytes free. A file of that size fits; one byte more is refused, by
// the check and by the file step every export writes through, before a byte
// is written.
TEST(ExportSize, FreeSpace) {
    constexpr std::uint64_t kSize = std::uint64_t{1} << 20;
    struct Seen {
        std::uint64_t free_bytes = 0;
        util::Status exact_fit = util::Ok();
        util::Status one_byte_over = util::Ok();
        util::Status far_over = util::Ok();
        util::Result<std::uint64_t> written = util::Err("not run");
        bool write_called = false;
        std::vector<std::string> left_behind;
    };
    auto seen = test::on_private_tmpfs(kSize, [](const std::filesystem::path& folder) {
        Seen s;
        struct statvfs fs {};
        if (::statvfs(folder.c_str(), &fs) == 0) s.free_bytes = std::uint64_t{fs.f_bavail} * fs.f_frsize;
        s.exact_fit = check_export_size(folder / "fits.wled", kSize);
        s.one_byte_over = check_export_size(folder / "big.wled", kSize + 1);
        s.far_over = check_export_size(folder / "big.wled", s.free_bytes + (1u << 30));
        s.written = write_export_file(
            folder / "big.wled", kSize + 1,
            [&](ByteSink&) {
                s.write_called = true;
                return util::Ok();
            },
            "flush: ");
        for (const auto& e : std::filesystem::directory_iterator(folder))
            s.left_behind.push_back(e.path().filename().string());
        return s;
    });
    if (!seen) GTEST_SKIP() << "no file system of the test's own: " << seen.error();
    ASSERT_EQ(seen->free_bytes, kSize) << "the tmpfs reports another size than it was given";
    EXPECT_TRUE(seen->exact_fit.ok()) << seen->exact_fit.error();
    const std::string refusal =
        "Nicht genug freier Speicherplatz fuer den Export: 1048577 Byte benoetigt, 1048576 Byte frei";
    ASSERT_FALSE(seen->one_byte_over.ok());
    EXPECT_EQ(seen->one_byte_over.error(), refusal);
    ASSERT_FALSE(seen->far_over.ok());
    EXPECT_EQ(seen->far_over.error().rfind("Nicht genug freier Speicherplatz fuer den Export: ", 0), 0u)
        << seen->far_over.error();
    ASSERT_FALSE(seen->written.ok());
    EXPECT_EQ(seen->written.error(), refusal);
    EXPECT_FALSE(seen->write_called);
    EXPECT_TRUE(seen->left_behind.empty());
}

}  // namespace
}  // namespace glowmere::exports
