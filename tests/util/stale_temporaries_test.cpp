#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include "support/temp_dir.hpp"
#include "util/atomic_file.hpp"
#include "util/stale_temporaries.hpp"

namespace fs = std::filesystem;
namespace gu = glowmere::util;

TEST(StaleTemporaries, OnlyOurOwnNamePatternIsATemporaryOfTheTarget) {
    const struct {
        const char* file;
        bool temporary;
    } cases[] = {
        {".show.glowmere.tmp-0123456789ab", true},
        {".show.glowmere.tmp-ffffffffffff", true},
        {".show.glowmere.tmp-0123456789a", false},    // 11 digits
        {".show.glowmere.tmp-0123456789abc", false},  // 13 digits
        {".show.glowmere.tmp-0123456789AB", false},   // upper case is not ours
        {".show.glowmere.tmp-0123456789ag", false},
        {"show.glowmere.tmp-0123456789ab", false},    // no leading dot
        {".other.glowmere.tmp-0123456789ab", false},  // another target
        {".show.glowmere.bak-0123456789ab", false},
        {"show.glowmere", false},
        {".show.glowmere", false},
    };
    for (const auto& c : cases) EXPECT_EQ(gu::is_temporary_of(c.file, "show.glowmere"), c.temporary) << c.file;
    EXPECT_FALSE(gu::is_temporary_of(".tmp-0123456789ab", ""));
    EXPECT_EQ(gu::temporary_name("a.json", "00112233aabb"), ".a.json.tmp-00112233aabb");
}

namespace {

class Sweep : public ::testing::Test {
protected:
    void put(const std::string& name) { std::ofstream(dir_ / name) << "partial"; }
    std::vector<std::string> entries() const { return temp_.entries(); }
    glowmere::testing::TempDir temp_{"glowmere-sweep"};
    const fs::path dir_ = temp_.path();
};

}  // namespace

TEST_F(Sweep, ASaveRemovesTheAbandonedTemporariesOfItsTargetOnly) {
    put(".show.glowmere.tmp-000000000001");
    put(".show.glowmere.tmp-00000000000a");
    put(".other.glowmere.tmp-000000000002");
    put(".show.glowmere.tmp-notours");
    put("notes.txt");
    fs::create_directory(dir_ / ".show.glowmere.tmp-000000000003");  // not a regular file: kept

    ASSERT_TRUE(gu::write_file_atomic(dir_ / "show.glowmere", "{}").ok());
    EXPECT_EQ(entries(),
              (std::vector<std::string>{".other.glowmere.tmp-000000000002", ".show.glowmere.tmp-000000000003",
                                        ".show.glowmere.tmp-notours", "notes.txt", "show.glowmere"}));
}

TEST_F(Sweep, ATemporaryThatAWriterStillHoldsIsKept) {
    put(".show.glowmere.tmp-000000000001");
    put(".show.glowmere.tmp-000000000002");
    // A writer (here or in another process) holds its temporary file locked.
    int held = ::open((dir_ / ".show.glowmere.tmp-000000000001").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    {
        gu::TemporaryInFlight ours(dir_ / ".show.glowmere.tmp-000000000002");  // a write of this process
        EXPECT_EQ(gu::sweep_stale_temporaries(dir_ / "show.glowmere"), 0u);
    }
    EXPECT_EQ(entries().size(), 2u);
    ::close(held);
    EXPECT_EQ(gu::sweep_stale_temporaries(dir_ / "show.glowmere"), 2u);
    EXPECT_TRUE(entries().empty());
}

TEST_F(Sweep, ASymbolicLinkWithTheNameIsNeverFollowedOrRemoved) {
    put("precious");
    fs::create_symlink(dir_ / "precious", dir_ / ".show.glowmere.tmp-000000000001");
    EXPECT_EQ(gu::sweep_stale_temporaries(dir_ / "show.glowmere"), 0u);
    EXPECT_TRUE(fs::exists(dir_ / "precious"));
    EXPECT_TRUE(fs::is_symlink(dir_ / ".show.glowmere.tmp-000000000001"));
}
