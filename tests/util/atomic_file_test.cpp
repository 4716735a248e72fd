/*
 * Exercises write_file_atomic against a real folder, looking at content, permissions, symbolic
 * links and failures. Each test gets its own temporary folder from the fixture, prepares the old
 * state with plain streams, calls the function and reads the result back. Listing the folder
 * afterwards shows whether a temporary file stayed behind. Failures are provoked through the
 * operating system, and the expected error texts are its own messages.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/temp_dir.hpp"
#include "util/atomic_file.hpp"

namespace fs = std::filesystem;
using glowmere::util::write_file_atomic;

namespace {

class AtomicFile : public ::testing::Test {
protected:
    static std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static void put(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
    static mode_t mode_of(const fs::path& p) {
        struct stat st {};
        ::stat(p.c_str(), &st);
        // Drops the file type bits and keeps the permissions together with setuid, setgid and
        // sticky.
        return st.st_mode & 07777;
    }
    // Only the named files remain: no temporary file is left behind.
    std::vector<std::string> entries() const { return temp_.entries(); }

    // Must stay declared before dir_, which is initialised from it; members are built in
    // declaration order.
    glowmere::testing::TempDir temp_{"glowmere-atomic"};
    const fs::path dir_ = temp_.path();
};

}  // namespace

TEST_F(AtomicFile, CreatesAndReplacesWholeFile) {
    const fs::path target = dir_ / "control.json";
    ASSERT_TRUE(write_file_atomic(target, "{\"a\": 1, \"long\": \"xxxxxxxxxxxxxxxx\"}").ok());
    EXPECT_EQ(read(target), "{\"a\": 1, \"long\": \"xxxxxxxxxxxxxxxx\"}");
    ASSERT_TRUE(write_file_atomic(target, "{}").ok());
    EXPECT_EQ(read(target), "{}");  // shorter content leaves no tail of the old one
    // Empty content is a valid write and must leave an empty file, not remove it.
    ASSERT_TRUE(write_file_atomic(target, "").ok());
    EXPECT_EQ(read(target), "");
    EXPECT_EQ(entries(), std::vector<std::string>{"control.json"});
}

TEST_F(AtomicFile, ModeIsSetExactlyOrKeptFromTheOldFile) {
    const fs::path secret = dir_ / "mcp.json";
    // A mask of 0 clears no bits, so 0600 can only come from the argument. The mask belongs to the
    // whole process and is put back right after the call.
    const mode_t old_mask = ::umask(0);  // 0600 must not depend on the mask
    ASSERT_TRUE(write_file_atomic(secret, "hash", 0600).ok());
    ::umask(old_mask);
    EXPECT_EQ(mode_of(secret), 0600u);

    const fs::path plain = dir_ / "presets.json";
    put(plain, "old");
    ::chmod(plain.c_str(), 0640);
    // No mode is passed here, so 0640 has to be carried over from the file being replaced.
    ASSERT_TRUE(write_file_atomic(plain, "new").ok());
    EXPECT_EQ(mode_of(plain), 0640u);
    EXPECT_EQ(read(plain), "new");
}

TEST_F(AtomicFile, WritesThroughASymbolicLink) {
    const fs::path real = dir_ / "real.json";
    const fs::path link = dir_ / "link.json";
    put(real, "old");
    fs::create_symlink(real, link);
    ASSERT_TRUE(write_file_atomic(link, "new").ok());
    // Renaming a new file onto the link's own path would replace the link and leave real.json with
    // the old text.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(read(real), "new");
}

// A real write failure: the file-size limit makes write() fail with EFBIG
// (works as root too, where permission-based failures do not).
TEST_F(AtomicFile, FailedWriteKeepsOldFileAndLeavesNoTemporary) {
    const fs::path target = dir_ / "project.glowmere";
    put(target, "the old project");

    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // SIGXFSZ ends the process by default, so it is ignored before the limit drops; only then does
    // write() return an error.
    auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit is lowered, so it can be raised again without privileges. 4096 bytes
    // cannot fit into 8, and limit and handler are restored before the checks because they affect
    // the whole process.
    small.rlim_cur = 8;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    auto status = write_file_atomic(target, std::string(4096, 'n'));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, old_handler);

    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error(), "File too large");
    EXPECT_EQ(read(target), "the old project");
    EXPECT_EQ(entries(), std::vector<std::string>{"project.glowmere"});
}

TEST_F(AtomicFile, FailedRenameAndMissingFolderReportOsText) {
    // A non-empty directory in the target's place cannot be renamed over.
    fs::create_directories(dir_ / "taken" / "inner");
    auto status = write_file_atomic(dir_ / "taken", "data");
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error(), "Is a directory");
    // The failure comes at the rename, after the data was written, so this shows that the
    // temporary file is cleaned up then too.
    EXPECT_EQ(entries(), std::vector<std::string>{"taken"});

    // A missing parent folder is reported, not created.
    auto missing = write_file_atomic(dir_ / "no-such-folder" / "x.json", "data");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), "No such file or directory");
}
