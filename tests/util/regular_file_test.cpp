#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "support/temp_dir.hpp"
#include "util/regular_file.hpp"

namespace fs = std::filesystem;
namespace gu = glowmere::util;

namespace {

class RegularFile : public ::testing::Test {
protected:
    fs::path put(const std::string& name, const std::string& text) {
        std::ofstream(dir_ / name, std::ios::binary) << text;
        return dir_ / name;
    }
    static std::string error_of(const gu::Result<std::string>& r) { return r.ok() ? "<ok>" : r.error(); }

    glowmere::testing::TempDir temp_{"glowmere-regular"};
    const fs::path dir_ = temp_.path();
};

}  // namespace

TEST_F(RegularFile, ReadsWholeFilesUpToTheLimit) {
    EXPECT_EQ(gu::read_regular_file(put("a.json", "{\"a\":1}"), 7).value(), "{\"a\":1}");
    EXPECT_EQ(gu::read_regular_file(put("empty", ""), 0).value(), "");
    fs::create_symlink(dir_ / "a.json", dir_ / "link.json");  // links to regular files are fine
    EXPECT_EQ(gu::read_regular_file(dir_ / "link.json", 100).value(), "{\"a\":1}");
    // A file of /proc says size 0 and still has content.
    auto status = gu::read_regular_file("/proc/self/status", gu::kMiB);
    ASSERT_TRUE(status.ok()) << status.error();
    EXPECT_NE(status->find("Name:"), std::string::npos);
}

TEST_F(RegularFile, RefusesWhatIsNotARegularFileAtOnce) {
    const fs::path fifo = dir_ / "pipe.glowmere";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // None of these may block or read without end.
    const struct {
        fs::path path;
        std::string error;
    } cases[] = {
        {fifo, "not a regular file: " + fifo.string()},
        {dir_, "not a regular file: " + dir_.string()},
        {"/dev/zero", "not a regular file: /dev/zero"},
        {"/dev/null", "not a regular file: /dev/null"},
        {"/proc/self/fd/0", ""},  // whatever standard input is, it is never a pipe read here
        {dir_ / "missing.json", "No such file or directory"},
    };
    for (const auto& c : cases) {
        auto read = gu::read_regular_file(c.path, gu::kMiB);
        if (c.error.empty()) {
            struct stat info {};
            if (::stat(c.path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) continue;
            EXPECT_FALSE(read.ok()) << c.path;
            continue;
        }
        EXPECT_EQ(error_of(read), c.error) << c.path;
    }
}

TEST_F(RegularFile, RefusesFilesOverTheLimitWithTheLimitInTheText) {
    const fs::path big = put("big.glowmere", std::string(1025, 'x'));
    EXPECT_EQ(error_of(gu::read_regular_file(big, 1024)), "file larger than 1024 bytes: " + big.string());
    EXPECT_TRUE(gu::read_regular_file(big, 1025).ok());
    // Whole MiB read as such.
    fs::resize_file(big, 2 * gu::kMiB + 1);
    EXPECT_EQ(error_of(gu::read_regular_file(big, 2 * gu::kMiB)), "file larger than 2 MiB: " + big.string());
}

TEST_F(RegularFile, RefusesAPathWithANulByteInsteadOfCuttingItShort) {
    put("a", "short");
    const std::string with_nul = (dir_ / "a").string() + std::string("\0b.glowmere", 11);
    EXPECT_EQ(error_of(gu::read_regular_file(fs::path(with_nul), 100)), "path contains a NUL byte");
    EXPECT_FALSE(gu::check_path_text(with_nul).ok());
    EXPECT_TRUE(gu::check_path_text("/tmp/a b.glowmere").ok());
}
