/*
 * Checks the log from the text of one line to the file on disk. Lines are formatted with a
 * shortened target and escaped controls, then appended while the logger keeps a byte count of its
 * own. That count, not the file's size, decides when a running logger empties the file; opening
 * looks at the size instead. Tests that compare whole files mask the timestamps first, so byte
 * counts must add back what the mask took away.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "app/file_logger.hpp"

namespace fs = std::filesystem;
namespace app = glowmere::app;
namespace gl = glowmere::log;
using glowmere::util::UniqueFd;

namespace {

// Replaces every bracketed timestamp by "[T]" so whole files compare exactly.
std::string mask_timestamps(const std::string& text) {
    static const std::regex stamp(R"(\[\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3}\])");
    return std::regex_replace(text, stamp, "[T]");
}

// The leading line feed is the empty line that sets a new session off from the text before it; the
// truncation notice has none.
const std::string kStart = "\n[T] [INFO] [app] === Glowmere Studio session started ===\n";
const std::string kNotice = "[T] [INFO] [logging] === Log truncated after exceeding 1048576 bytes ===\n";
// Each timestamp is 23 characters wide; "[T]" stands for 25.
constexpr std::size_t kStampGrowth = 22;

// Gives each test a folder of its own, named after the process and the test, so that parallel runs
// do not share a file.
class FileLoggerTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("glowmere-log-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        path_ = dir_ / "app.log";
    }
    void TearDown() override {
        // An init test may have installed a process-wide sink. It is removed before the folder
        // goes, so that later records do not reach this test's logger.
        gl::remove_sink();
        fs::remove_all(dir_);
    }
    std::string read() const {
        std::ifstream in(path_, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Replaces the content but keeps the same file, so a logger that already has it open goes on
    // writing to it.
    void put(const std::string& text) const { std::ofstream(path_, std::ios::binary) << text; }
    // A logger over an appending descriptor with a chosen byte count.
    std::shared_ptr<app::FileLogger> logger_with_count(std::uint64_t count) const {
        // Skips FileLogger::open, so no session line is written and the count need not match the
        // file. This lets a test stand just below the cap without writing a megabyte.
        UniqueFd fd(::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666));
        return std::make_shared<app::FileLogger>(path_, std::move(fd), count);
    }

    fs::path dir_;
    fs::path path_;
};

}  // namespace

TEST(LogLine, TargetIsShortenedToItsLastSegment) {
    struct Case {
        const char* target;
        const char* shown;
    };
    // Only "::" separates segments, so a dot stays, and a target that ends in the separator
    // becomes empty.
    for (const Case& c : {Case{"frontend::panel", "panel"}, Case{"glowmere_studio_lib::control", "control"},
                          Case{"glowmere_studio_lib", "glowmere_studio_lib"}, Case{"a::b::c", "c"},
                          Case{"frontend::project.save", "project.save"}, Case{"trailing::", ""}, Case{"", ""}}) {
        EXPECT_EQ(app::shorten_target(c.target), c.shown) << c.target;
    }
    EXPECT_EQ(app::format_log_line("2024-02-29 23:59:59.500", gl::Level::Warn, "frontend::project.save", "Disk full"),
              "[2024-02-29 23:59:59.500] [WARN] [project.save] Disk full\n");
    // Only the target is shortened; "::" in a message stays.
    EXPECT_EQ(app::format_log_line("1970-01-01 00:00:00.999", gl::Level::Error, "lua", "a::b"),
              "[1970-01-01 00:00:00.999] [ERROR] [lua] a::b\n");
}

TEST(LogLine, ControlsFromOutsideStayInsideOneEscapedLine) {
    // A front-end record trying to forge a session start and a second record.
    const std::string forged =
        app::format_log_line("2024-01-01 00:00:00.000", gl::Level::Info, "frontend::ui\n[x] [ERROR] [y] z",
                             "ok\n\n[2024-01-01 00:00:00.001] [INFO] [app] === Glowmere Studio session started ===\r");
    // The doubled backslashes stand for a backslash and a letter in the output. The target loses
    // "frontend::" and its line feed is escaped like those of the message.
    EXPECT_EQ(forged,
              "[2024-01-01 00:00:00.000] [INFO] [ui\\n[x] [ERROR] [y] z] ok\\n\\n[2024-01-01 00:00:00.001] [INFO] "
              "[app] === Glowmere Studio session started ===\\r\n");
    EXPECT_EQ(std::count(forged.begin(), forged.end(), '\n'), 1);
}

TEST_F(FileLoggerTest, OpenAppendsAfterAnEmptyLineAndCountsTheFile) {
    put("earlier session\n");
    auto logger = app::FileLogger::open(path_);
    ASSERT_TRUE(logger.ok()) << logger.error();
    (*logger)->write(gl::Level::Info, "glowmere_studio_lib", "Glowmere Studio started");
    (*logger)->write(gl::Level::Error, "frontend::panel", "broken");
    const std::string expected = "earlier session\n" + kStart +
                                 "[T] [INFO] [glowmere_studio_lib] Glowmere Studio started\n"
                                 "[T] [ERROR] [panel] broken\n";
    EXPECT_EQ(mask_timestamps(read()), expected);
    EXPECT_EQ((*logger)->byte_count(), fs::file_size(path_));
    // The count starts from the 16 bytes already there. Three lines carry a timestamp, so the
    // masked text is 3 * 22 = 66 bytes shorter than the file.
    EXPECT_EQ((*logger)->byte_count(), expected.size() + 3 * kStampGrowth);
}

TEST_F(FileLoggerTest, FileAtTheCapIsKeptOneByteMoreIsEmptied) {
    put(std::string(1048576, 'x'));
    {
        auto logger = app::FileLogger::open(path_);
        ASSERT_TRUE(logger.ok());
        // The size is judged before the session line is added, so that line may take the file past
        // the cap without emptying it.
        EXPECT_EQ(fs::file_size(path_), 1048576u + kStart.size() + kStampGrowth);
        EXPECT_EQ((*logger)->byte_count(), fs::file_size(path_));
    }
    put(std::string(1048577, 'x'));
    auto logger = app::FileLogger::open(path_);
    ASSERT_TRUE(logger.ok());
    EXPECT_EQ(mask_timestamps(read()), kStart);
    EXPECT_EQ((*logger)->byte_count(), kStart.size() + kStampGrowth);
}

TEST_F(FileLoggerTest, RecordPassingTheCapIsLostAndTheFileRestartsWithTheNotice) {
    // 1,048,500 plus the 100-byte line is 1,048,600, which is 24 over the cap. The file really
    // holds only a few bytes, so the count alone triggers the restart.
    auto logger = logger_with_count(1048500);
    put("old content\n");
    // "[<23>] [INFO] [t] " is 37 bytes; with 62 bytes of message and the line feed the line is 100.
    const std::string message(62, 'm');
    logger->write(gl::Level::Info, "t", message);
    EXPECT_EQ(mask_timestamps(read()), kNotice);
    // The count restarts from the notice, so it agrees with the file again.
    EXPECT_EQ(logger->byte_count(), kNotice.size() + kStampGrowth);
    EXPECT_EQ(logger->byte_count(), fs::file_size(path_));

    // Later records follow the notice.
    logger->write(gl::Level::Warn, "x::y", "next");
    EXPECT_EQ(mask_timestamps(read()), kNotice + "[T] [WARN] [y] next\n");
}

TEST_F(FileLoggerTest, CountReachingExactlyTheCapDoesNotEmpty) {
    // 1,048,476 + 100 is exactly the cap, and only a count above it empties the file.
    auto logger = logger_with_count(1048476);
    logger->write(gl::Level::Info, "t", std::string(62, 'm'));  // 100 bytes: count 1,048,576
    EXPECT_EQ(logger->byte_count(), 1048576u);
    EXPECT_EQ(mask_timestamps(read()), "[T] [INFO] [t] " + std::string(62, 'm') + "\n");
}

TEST_F(FileLoggerTest, EmptiedByAnotherWriterContinuesAtTheStartAndKeepsItsCount) {
    auto logger = logger_with_count(0);
    logger->write(gl::Level::Info, "a", "first");
    ::truncate(path_.c_str(), 0);  // what the clear command does
    // The descriptor appends, so this write lands at the new end, offset 0, and not where the
    // first line stopped.
    logger->write(gl::Level::Info, "a", "second");
    EXPECT_EQ(mask_timestamps(read()), "[T] [INFO] [a] second\n");  // no hole of zero bytes
    // Both lines still count, though the file holds just the second: 43 bytes for "first" and 44
    // for "second", which is one letter longer, make 87.
    EXPECT_EQ(logger->byte_count(), 2 * (std::string("[T] [INFO] [a] first\n").size() + kStampGrowth) + 1);
}

TEST_F(FileLoggerTest, LinesFromManyThreadsNeverInterleave) {
    auto logger = logger_with_count(0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i)
                logger->write(gl::Level::Info, "worker", "thread " + std::to_string(t) + " line " + std::to_string(i));
        });
    for (auto& th : threads) th.join();
    std::istringstream lines(mask_timestamps(read()));
    // The whole line must match, so a line torn by another thread fails here, while the total of 8
    // * 200 = 1600 catches lost ones.
    const std::regex form(R"(\[T\] \[INFO\] \[worker\] thread [0-7] line \d+)");
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count) ASSERT_TRUE(std::regex_match(line, form)) << line;
    EXPECT_EQ(count, 1600);
    EXPECT_EQ(logger->byte_count(), fs::file_size(path_));
}

TEST_F(FileLoggerTest, InitInstallsAtInfoAndCreatesTheFolder) {
    const fs::path data = dir_ / "nested" / "data";
    app::init_file_logger(data);
    ASSERT_TRUE(fs::exists(data / "app.log"));
    // Init sets the level too, which is why the debug record below is missing from the file.
    EXPECT_EQ(gl::max_level(), gl::Level::Info);
    gl::info("glowmere_studio_lib", "Glowmere Studio started");
    gl::debug("glowmere_studio_lib", "not written");
    std::ifstream in(data / "app.log");
    std::stringstream s;
    s << in.rdbuf();
    EXPECT_EQ(mask_timestamps(s.str()), kStart + "[T] [INFO] [glowmere_studio_lib] Glowmere Studio started\n");
}

TEST_F(FileLoggerTest, InitReportsAnUnopenableFileOnStandardError) {
    fs::create_directories(dir_ / "app.log");  // a folder where the file should be
    // Starts without a sink, so that the disabled state checked at the end shows that the failed
    // init installed none.
    gl::remove_sink();
    ::testing::internal::CaptureStderr();
    app::init_file_logger(dir_);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Failed to initialize logger: Is a directory\n");
    EXPECT_FALSE(gl::enabled(gl::Level::Error));
}
