// The log-file actions: the file sits in the data directory, reading a
// missing file is refused with the reader's text, and clearing empties the
// very file the logger appends to (created when missing).

#include "operations/log_file_operations.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include "support/temp_dir.hpp"

namespace operations = glowmere::operations;
using operations::ErrorKind;

namespace {

// The data directory under a folder of the test's own for the test's length.
class DataHome {
public:
    DataHome() : folder_("log-ops") {
        if (const char* old = std::getenv("XDG_DATA_HOME")) old_ = old;
        ::setenv("XDG_DATA_HOME", folder_.path().c_str(), 1);
        std::filesystem::create_directories(folder_.path() / "com.harlo.glowmerestudio");
    }
    ~DataHome() {
        if (old_) ::setenv("XDG_DATA_HOME", old_->c_str(), 1);
        else ::unsetenv("XDG_DATA_HOME");
    }
    std::filesystem::path log() const { return folder_.path() / "com.harlo.glowmerestudio" / "app.log"; }

private:
    glowmere::testing::TempDir folder_;
    std::optional<std::string> old_;
};

ino_t inode_of(const std::filesystem::path& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return st.st_ino;
}

}  // namespace

TEST(LogFile, LivesInTheDataDirectory) {
    DataHome home;
    auto path = operations::log_file_path();
    ASSERT_TRUE(path);
    EXPECT_EQ(*path, home.log());
}

TEST(LogFile, ReadingAMissingFileIsRefusedWithTheReadersText) {
    DataHome home;
    auto text = operations::read_log_file();
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error().kind, ErrorKind::Refused);
    EXPECT_FALSE(text.error().detail.empty());
}

TEST(LogFile, ClearingEmptiesTheSameFileOrCreatesIt) {
    DataHome home;
    ASSERT_TRUE(operations::clear_log_file());
    EXPECT_EQ(std::filesystem::file_size(home.log()), 0u);

    std::ofstream(home.log()) << "one line\n";
    EXPECT_EQ(*operations::read_log_file(), "one line\n");
    const auto before = inode_of(home.log());
    ASSERT_TRUE(operations::clear_log_file());
    EXPECT_EQ(inode_of(home.log()), before);
    EXPECT_EQ(*operations::read_log_file(), "");
}

TEST(LogFile, ClearingWhereNoFileCanBeIsRefusedWithTheSystemsText) {
    DataHome home;
    std::filesystem::create_directory(home.log());  // a folder where the file belongs
    auto cleared = operations::clear_log_file();
    ASSERT_FALSE(cleared);
    EXPECT_EQ(cleared.error(), operations::operation_error(ErrorKind::Refused, "Is a directory"));
}
