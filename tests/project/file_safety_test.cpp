// Paths from outside: what is not a regular file, too large or holds a NUL
// byte is refused at once, and stale temporary files of killed saves go.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "effects/effect_file.hpp"
#include "project/file_size_limits.hpp"
#include "project/preset_store.hpp"
#include "project/project_io.hpp"
#include "project/recent_projects.hpp"
#include "project/script_library.hpp"
#include "project/store_sweep.hpp"
#include "store_test_support.hpp"

namespace fs = std::filesystem;
namespace gp = glowmere::project;
namespace gt = glowmere::test;

namespace {

// A project text with only the format version and metadata. It serves both as content to save and
// as the readable head of a file that is then stretched past the limit.
const std::string kMinimal =
    R"({"format_version":1,"metadata":{"name":"Demo","created_at":"2025-01-31T09:15:02+00:00","saved_at":"2000-01-01T00:00:00+00:00","studio_version":"0.1.0"}})";

// Success becomes a text that no expected message equals, so a wrongly accepted path shows up as a
// plain mismatch and error() is not called on a successful result.
template <class R>
std::string error_of(const R& r) {
    return r.ok() ? std::string("<ok>") : std::string(r.error());
}

class FileSafety : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so each one gets its own data home.
    // path() names files directly below its root, while home.file() names those of the stores.
    gt::TempDataHome home;
    fs::path path(const std::string& name) { return home.root() / name; }
};

}  // namespace

TEST_F(FileSafety, LoadProjectRefusesWhatIsNotARegularFileAtOnce) {
    const fs::path fifo = path("pipe.glowmere");
    // No process opens this pipe for writing. An ordinary blocking open for reading would wait
    // forever, so the kind of file has to be settled without such an open.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directory(path("folder.glowmere"));
    const struct {
        fs::path path;
        std::string error;
    } cases[] = {
        {fifo, "Datei konnte nicht gelesen werden: not a regular file: " + fifo.string()},
        {path("folder.glowmere"),
         "Datei konnte nicht gelesen werden: not a regular file: " + path("folder.glowmere").string()},
        {"/dev/zero", "Datei konnte nicht gelesen werden: not a regular file: /dev/zero"},
    };
    for (const auto& c : cases) EXPECT_EQ(error_of(gp::load_project(c.path)), c.error);
}

TEST_F(FileSafety, LoadProjectRefusesAFileOverItsLimitWithoutReadingIt) {
    const fs::path big = path("big.glowmere");
    gt::write_file(big, kMinimal);
    // One byte over is the smallest size to refuse. The head is still the project text, so the
    // expected message can only come from the size check and not from a JSON error.
    fs::resize_file(big, gp::kProjectFileLimit + 1);  // sparse: nothing is written
    EXPECT_EQ(error_of(gp::load_project(big)),
              "Datei konnte nicht gelesen werden: file larger than 128 MiB: " + big.string());
}

TEST_F(FileSafety, APathWithANulByteIsRefusedNeverShortened) {
    // The length 11 counts the NUL, the b, the dot and the eight letters of the ending. Without it
    // the string constructor would stop at the leading NUL and append nothing.
    const std::string with_nul = path("a").string() + std::string("\0b.glowmere", 11);
    EXPECT_EQ(error_of(gp::save_project(kMinimal, fs::path(with_nul))),
              "Datei konnte nicht geschrieben werden: path contains a NUL byte");
    // A C file call would take the path only up to the NUL, so a file named a would show that the
    // save had gone to the shortened path.
    EXPECT_FALSE(fs::exists(path("a")));
    EXPECT_EQ(error_of(gp::load_project(fs::path(with_nul))),
              "Datei konnte nicht gelesen werden: path contains a NUL byte");
}

TEST_F(FileSafety, EffectFilesAreReadTheSameWay) {
    // The error here is an object with a message, so it is compared directly instead of through
    // error_of.
    auto dev = glowmere::effects::read_effect_file("/dev/zero");
    ASSERT_FALSE(dev.ok());
    EXPECT_EQ(dev.error().message, "not a regular file: /dev/zero");
    const fs::path big = path("big.hfx");
    gt::write_file(big, "{}");
    fs::resize_file(big, 16 * glowmere::util::kMiB + 1);
    auto large = glowmere::effects::read_effect_file(big);
    ASSERT_FALSE(large.ok());
    EXPECT_EQ(large.error().message, "file larger than 16 MiB: " + big.string());
}

TEST_F(FileSafety, AStoreThatIsNotARegularFileIsAnErrorNotAStall) {
    // mkfifo does not create parent directories, so the application directory has to exist first.
    fs::create_directories(home.app_dir());
    ASSERT_EQ(::mkfifo(home.file(std::string(gp::kRecentProjectsFileName)).c_str(), 0600), 0);
    EXPECT_EQ(error_of(gp::load_recent_projects()), "Datei konnte nicht gelesen werden: not a regular file: " +
                                                        home.file(std::string(gp::kRecentProjectsFileName)).string());
    fs::create_directory(home.file(std::string(gp::kPresetsFileName)));
    // Only the part about the kind of file is compared, which leaves the wording in front of it
    // open for this store and the script library.
    EXPECT_NE(error_of(gp::read_presets_file()).find("not a regular file: "), std::string::npos);
    fs::create_directory(home.file(std::string(gp::kScriptLibraryFileName)));
    EXPECT_NE(error_of(gp::read_script_library()).find("not a regular file: "), std::string::npos);
}

TEST_F(FileSafety, TheStartUpSweepRemovesOnlyTheStoresTemporaries) {
    fs::create_directories(home.app_dir());
    for (const char* name : {".autosave.glowmere.tmp-0123456789ab", ".letzte_projekte.json.tmp-0123456789ab",
                             ".voreinstellungen.json.tmp-0123456789ab", ".skript_bibliothek.json.tmp-aaaaaaaaaaaa",
                             ".control.json.tmp-0123456789ab", ".mcp.json.tmp-0123456789ab",
                             ".app.log.tmp-0123456789ab", ".mine.json.tmp-0123456789ab", "autosave.glowmere"})
        gt::write_file(home.file(name), "x");
    // Six of the nine names go: the autosave, recent projects, presets, script library, control
    // and mcp temporaries. The log's and the foreign temporary stay despite the same suffix
    // pattern, and so does the finished autosave.
    EXPECT_EQ(gp::sweep_store_temporaries(home.app_dir()), 6u);
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(home.app_dir())) left.push_back(e.path().filename().string());
    // Directory iteration has no fixed order, so the names are sorted before they are compared as
    // a list.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{".app.log.tmp-0123456789ab", ".mine.json.tmp-0123456789ab",
                                              "autosave.glowmere"}));
}
