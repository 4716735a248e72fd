// WARN and ERROR records reach standard error as the very line app.log gets.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "app/stderr_mirrored_log.hpp"
#include "support/temp_dir.hpp"

using namespace glowmere;

namespace {

// Collects what is in the pipe now. It relies on a non-blocking descriptor: once the pipe is
// empty, read returns -1 and the loop ends, whereas a blocking one would wait, as the write end is
// still open.
std::string read_available(int fd) {
    std::string text;
    char chunk[4096];
    ssize_t n;
    while ((n = ::read(fd, chunk, sizeof chunk)) > 0) text.append(chunk, static_cast<std::size_t>(n));
    return text;
}

std::string file_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

TEST(StderrMirroredLog, WarnAndErrorGoToBothAsTheSameLineInfoOnlyToTheFile) {
    glowmere::testing::TempDir dir("glowmere-mirror");
    int pipe_fds[2];
    ASSERT_EQ(::pipe2(pipe_fds, O_CLOEXEC | O_NONBLOCK), 0);
    auto file = app::FileLogger::open(dir.path() / "app.log");
    ASSERT_TRUE(file);
    // The pipe's write end takes the place of standard error, so the test can read back what was
    // mirrored.
    app::StderrMirroredLog sink(*file, std::make_shared<platform::StderrWriter>(pipe_fds[1]));

    sink.write(log::Level::Info, "app", "started");
    sink.write(log::Level::Warn, "config", "Control config invalid, using defaults: x");
    // The line break inside the message must come out as the two characters \n, so that one record
    // stays one line. The target is shortened to its last part, panel.
    sink.write(log::Level::Error, "frontend::panel", "broke\nhere");
    sink.write(log::Level::Debug, "audio", "ALSA: quiet");

    const std::string mirrored = read_available(pipe_fds[0]);
    std::istringstream lines(mirrored);
    std::string warn, error, more;
    std::getline(lines, warn);
    std::getline(lines, error);
    EXPECT_FALSE(std::getline(lines, more)) << mirrored;
    EXPECT_TRUE(warn.ends_with("] [WARN] [config] Control config invalid, using defaults: x")) << warn;
    EXPECT_TRUE(error.ends_with("] [ERROR] [panel] broke\\nhere")) << error;

    const std::string log = file_text(dir.path() / "app.log");
    // The mirrored lines, times included, must stand next to each other in the file. getline
    // removed their newlines, so they are added back.
    EXPECT_NE(log.find(warn + "\n" + error + "\n"), std::string::npos) << log;
    EXPECT_NE(log.find("[INFO] [app] started\n"), std::string::npos);
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
}
