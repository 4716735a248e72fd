/*
 * Pins how a program's argument list is searched for a project file, a deep link and project files
 * that cannot be read. The searches for project files look at the disk, so TempFolder supplies
 * real paths, some present and some not. The first element of a list stands for the program's own
 * path and must give nothing, even when it would otherwise match.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/command_line.hpp"
#include "support/temp_dir.hpp"

using namespace glowmere::app;

namespace {

class TempFolder {
public:
    std::string touch(const std::string& name) const {
        // The stream is a temporary, closed at the end of this statement, so the file is on disk
        // before its path is returned.
        std::ofstream(dir_.path() / name) << "{}";
        return (dir_.path() / name).string();
    }
    // Creates nothing; a caller may still put something else at the path, as the folder case below
    // does.
    std::string missing(const std::string& name) const { return (dir_.path() / name).string(); }

private:
    glowmere::testing::TempDir dir_{"glowmere-args"};
};

}  // namespace

TEST(CommandLine, ProjectFileTestIgnoresCaseOfTheExtensionOnly) {
    EXPECT_TRUE(is_project_file_name("Show.GLOWMERE"));
    EXPECT_TRUE(is_project_file_name("/a/b/show.GlowMere"));
    // The extension alone is enough of a name, but without its dot it is not.
    EXPECT_TRUE(is_project_file_name(".glowmere"));
    EXPECT_FALSE(is_project_file_name("glowmere"));
    EXPECT_FALSE(is_project_file_name("show.glowmere.bak"));
    EXPECT_FALSE(is_project_file_name("show.glowmerf"));
    EXPECT_FALSE(is_project_file_name("show\xff.glowmere"));  // not UTF-8: never a match
}

TEST(CommandLine, TheFirstExistingProjectFileWinsWithItsLettersUnchanged) {
    TempFolder dir;
    const std::string first = dir.touch("First.GLOWMERE");
    const std::string second = dir.touch("second.glowmere");
    const std::string missing = dir.missing("Missing.glowmere");
    struct Case {
        std::vector<std::string> args;
        std::optional<std::string> found;
    };
    // touch() runs while the table is built, so notes.txt exists and is refused for its extension,
    // not for being absent.
    const std::vector<Case> cases = {
        {{"glowmere"}, std::nullopt},
        {{first}, std::nullopt},  // the program path itself is skipped
        {{"glowmere", missing, first, second}, first},
        {{"glowmere", "--stdio", second, first}, second},
        {{"glowmere", missing}, std::nullopt},
        {{"glowmere", dir.touch("notes.txt")}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(find_project_file_argument(c.args), c.found) << c.args.back();
}

TEST(CommandLine, DeepLinkPrefixIsCaseSensitiveAndTheBarePrefixCounts) {
    struct Case {
        std::vector<std::string> args;
        std::optional<std::string> found;
    };
    // In the third row the single slash of "glowmere:/x" is passed over. The fourth keeps its
    // space, so nothing is encoded at this stage.
    const std::vector<Case> cases = {
        {{"glowmere://first"}, std::nullopt},
        {{"glowmere", "GLOWMERE://x", "Glowmere://y"}, std::nullopt},
        {{"glowmere", "glowmere:/x", "glowmere://"}, "glowmere://"},
        {{"glowmere", "x", "glowmere://a b", "glowmere://c"}, "glowmere://a b"},
        {{"glowmere", "glowmere:"}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(find_deep_link_argument(c.args), c.found);
}

TEST(CommandLine, ProjectFilesThatCannotBeReadAreNamedWithTheReason) {
    TempFolder dir;
    const std::string readable = dir.touch("Show.glowmere");
    const std::string missing = dir.missing("Missing.glowmere");
    const std::string folder = dir.missing("Folder.glowmere");
    std::filesystem::create_directory(folder);
    const std::vector<std::string> args = {"glowmere", readable, missing, dir.missing("notes.txt"), folder};
    const auto unreadable = unreadable_project_file_arguments(args);
    // Of the four arguments after the program path, the readable one passes and notes.txt, though
    // absent, has the wrong extension. The other two come in argument order.
    ASSERT_EQ(unreadable.size(), 2u);
    EXPECT_EQ(unreadable[0].path, missing);
    EXPECT_EQ(unreadable[0].reason, "No such file or directory");
    EXPECT_EQ(unreadable[1].path, folder);
    EXPECT_EQ(unreadable[1].reason, "is a directory");
    // The program path is never looked at.
    EXPECT_TRUE(unreadable_project_file_arguments(std::vector<std::string>{missing}).empty());
}
