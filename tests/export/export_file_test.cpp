/*
 * Checks that an export reaches its target completely or not at all. Bytes go through a buffering
 * sink into a temporary file beside the target; the commit flushes them and renames that file over
 * the target. Until then the target keeps its old content, and an export that is dropped or fails
 * leaves no temporary file. The tests use real files and provoke real system errors for the flush
 * and the rename.
 */
#include "export/export_file.hpp"

#include "export/buffered_file_writer.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace glowmere::exports {
namespace {

namespace fs = std::filesystem;

// Each test gets a folder named after the process id and the test, so tests running in parallel do
// not see each other's files in entries().
class ExportFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("glowmere-export-file-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A process id can come round again, so remains of an earlier run are removed before the
        // folder is made.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    static std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static void put(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        // Directory iteration has no fixed order, hence the sort before names are compared.
        for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // The span only views the string. A temporary passed in the same expression as the write lives
    // long enough; a stored span of one would not.
    static std::span<const std::uint8_t> bytes(const std::string& s) {
        return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
    }

    fs::path dir_;
};

TEST_F(ExportFileTest, CommitReplacesTheTargetAndReportsItsSize) {
    const fs::path target = dir_ / "show.wled";
    put(target, "an older and longer export");
    auto file = ExportFile::create(target);
    ASSERT_TRUE(file.ok()) << file.error();
    ASSERT_TRUE(file->sink().write(bytes("header")).ok());
    ASSERT_TRUE(file->sink().write(bytes("-frames")).ok());
    EXPECT_EQ(read(target), "an older and longer export");  // untouched until the commit
    // Overwriting replaces bytes in place and does not move the end, so the size stays 6 + 7 = 13.
    ASSERT_TRUE(file->sink().overwrite(0, bytes("HEAD")).ok());
    auto size = file->commit();
    ASSERT_TRUE(size.ok()) << size.error().text;
    EXPECT_EQ(*size, 13u);
    EXPECT_EQ(read(target), "HEADer-frames");
    EXPECT_EQ(entries(), std::vector<std::string>{"show.wled"});
}

TEST_F(ExportFileTest, AbandonedExportLeavesNothing) {
    const fs::path target = dir_ / "show.scn";
    put(target, "previous");
    {
        // The inner block ends the export's life without a commit; its destructor has to remove
        // the temporary file before the checks below.
        auto file = ExportFile::create(target);
        ASSERT_TRUE(file.ok());
        ASSERT_TRUE(file->sink().write(bytes(std::string(20000, 'x'))).ok());
        EXPECT_EQ(entries().size(), 2u);  // the temporary file sits next to the target
    }
    EXPECT_EQ(read(target), "previous");
    EXPECT_EQ(entries(), std::vector<std::string>{"show.scn"});
}

TEST_F(ExportFileTest, NewFileModeFollowsTheMaskExistingFileKeepsItsMode) {
    // The mask belongs to the whole process, so it is set to a known value and put back
    // afterwards. A new file then gets 0666 without 022, which is 0644.
    const mode_t old_mask = ::umask(022);
    auto fresh = ExportFile::create(dir_ / "new.tpm2");
    ASSERT_TRUE(fresh.ok());
    ASSERT_TRUE(fresh->commit().ok());
    ::umask(old_mask);
    struct stat st {};
    ASSERT_EQ(::stat((dir_ / "new.tpm2").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);

    put(dir_ / "old.tpm2", "x");
    ::chmod((dir_ / "old.tpm2").c_str(), 0600);
    // The rename puts a different file in place of the old one, so the old mode 0600 has to be
    // carried over to it.
    auto replaced = ExportFile::create(dir_ / "old.tpm2");
    ASSERT_TRUE(replaced.ok());
    ASSERT_TRUE(replaced->commit().ok());
    ASSERT_EQ(::stat((dir_ / "old.tpm2").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST_F(ExportFileTest, MissingFolderIsReportedAtCreation) {
    // The temporary file would live in the target's folder, so a missing folder already shows here
    // and not at the commit.
    auto file = ExportFile::create(dir_ / "no-such-folder" / "show.artnet");
    ASSERT_FALSE(file.ok());
    EXPECT_EQ(file.error(), "No such file or directory");
}

// A real write failure through the file-size limit (works as root too): the
// buffered bytes only fail when they are flushed at the commit.
TEST_F(ExportFileTest, FailedFlushKeepsThePreviousFile) {
    const fs::path target = dir_ / "show.wled";
    put(target, "previous export");
    auto file = ExportFile::create(target);
    ASSERT_TRUE(file.ok());

    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process. Ignored, it lets the write fail with EFBIG, the "File
    // too large" expected below.
    auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit is lowered; the hard limit stays, so the old value can be restored
    // without privileges.
    small.rlim_cur = 8;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // Both results are kept and checked only after the limit and the handler are restored: a
    // failed assertion here would return early and leave the 8-byte limit on all later tests.
    const bool buffered = file->sink().write(bytes(std::string(100, 'n'))).ok();
    auto committed = file->commit();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, old_handler);

    EXPECT_TRUE(buffered);
    ASSERT_FALSE(committed.ok());
    EXPECT_EQ(committed.error().step, CommitError::Step::Flush);
    EXPECT_EQ(committed.error().text, "File too large");
    EXPECT_EQ(read(target), "previous export");
    // The export object is still alive at this point, so it is the failed commit that removed the
    // temporary file.
    EXPECT_EQ(entries(), std::vector<std::string>{"show.wled"});
}

TEST_F(ExportFileTest, LargeWritesPassTheBuffer) {
    const fs::path target = dir_ / "big.tpm2";
    auto file = ExportFile::create(target);
    ASSERT_TRUE(file.ok());
    std::string expected;
    for (int i = 0; i < 50; ++i) {
        // The lengths jump between 1 and 20000, for instance 19541 at i = 20 and 518 at i = 21, so
        // small and large pieces alternate irregularly.
        const std::string piece(static_cast<std::size_t>(i * 977 % 20000 + 1), static_cast<char>('a' + i % 26));
        ASSERT_TRUE(file->sink().write(bytes(piece)).ok());
        expected += piece;
    }
    // The size counts every byte accepted so far, including those still in the buffer.
    EXPECT_EQ(file->sink().size(), expected.size());
    ASSERT_TRUE(file->sink().overwrite(expected.size() - 3, bytes("END")).ok());
    expected.replace(expected.size() - 3, 3, "END");
    auto size = file->commit();
    ASSERT_TRUE(size.ok());
    EXPECT_EQ(*size, expected.size());
    EXPECT_EQ(read(target), expected);
}

TEST_F(ExportFileTest, WritesAroundTheBufferSizeKeepTheirOrder) {
    // Pieces that fill the buffer exactly, overrun it, meet it empty or half
    // full, and pass it whole.
    constexpr std::size_t B = kExportBufferSize;
    // The first two pieces add up to exactly B. The running total then goes to B + 2, 2B + 2 and
    // 3B + 7, so later pieces meet different fill levels; the 0 checks that an empty write changes
    // nothing.
    const std::size_t sizes[] = {1, B - 1, 2, B, B + 5, 3, 3 * B + 7, 0, B - 3, 4, B, 6};
    const fs::path target = dir_ / "edges.tpm2";
    auto file = ExportFile::create(target);
    ASSERT_TRUE(file.ok());
    std::string expected;
    char fill = 'a';
    for (const std::size_t n : sizes) {
        std::string piece(n, fill);
        // The guard also keeps back() away from the empty piece, where calling it is undefined.
        if (n > 1) piece.back() = '|';  // marks each piece's end
        ASSERT_TRUE(file->sink().write(bytes(piece)).ok()) << n;
        expected += piece;
        EXPECT_EQ(file->sink().size(), expected.size()) << n;
        fill = fill == 'z' ? 'a' : static_cast<char>(fill + 1);
    }
    auto size = file->commit();
    ASSERT_TRUE(size.ok());
    EXPECT_EQ(*size, expected.size());
    EXPECT_EQ(read(target), expected);
}

TEST_F(ExportFileTest, ReplacingADirectoryFailsAtTheRename) {
    fs::create_directories(dir_ / "taken" / "inner");
    // Creation succeeds because the temporary file goes beside "taken", not into it; only the
    // rename meets the directory.
    auto file = ExportFile::create(dir_ / "taken");
    ASSERT_TRUE(file.ok());
    auto committed = file->commit();
    ASSERT_FALSE(committed.ok());
    EXPECT_EQ(committed.error().step, CommitError::Step::Replace);
    EXPECT_EQ(committed.error().text, "Is a directory");
    EXPECT_EQ(entries(), std::vector<std::string>{"taken"});
}

}  // namespace
}  // namespace glowmere::exports
