// The log-file actions: the file sits in the data directory, reading a
// missing file is refused with the reader's text, and clearing empties the
// very file the logger appends to (created when missing).

#include "operations/log_file_operations.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "support/data_home.hpp"

namespace operations = glowmere::operations;
using glowmere::testing::DataHome;
using operations::ErrorKind;

namespace {

std::filesystem::path log_of(const DataHome& home) { return home.dir() / "app.log"; }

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
    EXPECT_EQ(*path, log_of(home));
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
    EXPECT_EQ(std::filesystem::file_size(log_of(home)), 0u);

    std::ofstream(log_of(home)) << "one line\n";
    EXPECT_EQ(*operations::read_log_file(), "one line\n");
    const auto before = inode_of(log_of(home));
    ASSERT_TRUE(operations::clear_log_file());
    EXPECT_EQ(inode_of(log_of(home)), before);
    EXPECT_EQ(*operations::read_log_file(), "");
}

TEST(LogFile, ClearingWhereNoFileCanBeIsRefusedWithTheSystemsText) {
    DataHome home;
    std::filesystem::create_directory(log_of(home));  // a folder where the file belongs
    auto cleared = operations::clear_log_file();
    ASSERT_FALSE(cleared);
    EXPECT_EQ(cleared.error(), operations::operation_error(ErrorKind::Refused, "Is a directory"));
}
