// Standard error that nobody drains: lines are written at once or dropped
// and counted, never waited for, and the count follows once there is room.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/stderr_writer.hpp"
#include "support/temp_dir.hpp"

using glowmere::platform::dropped_lines_text;
using glowmere::platform::StderrWriter;

namespace {

// A pipe of one page, its reading end non-blocking; the writing end is left
// blocking, as a shell hands it to a program.
struct SmallPipe {
    SmallPipe() {
        if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
        capacity = static_cast<std::size_t>(::fcntl(fds[1], F_SETPIPE_SZ, 4096));
    }
    ~SmallPipe() {
        ::close(fds[0]);
        ::close(fds[1]);
    }
    std::string read_all() const {
        std::string text;
        char chunk[4096];
        ssize_t n;
        while ((n = ::read(fds[0], chunk, sizeof chunk)) > 0) text.append(chunk, static_cast<std::size_t>(n));
        return text;
    }
    int fds[2];
    std::size_t capacity = 0;
};

}  // namespace

TEST(StderrWriter, AFullPipeDropsAndCountsAndTheCountComesBeforeTheNextLine) {
    SmallPipe pipe;
    StderrWriter writer(pipe.fds[1]);
    const std::string filler(pipe.capacity, '.');
    writer.write_line(filler);  // exactly fills the pipe
    for (int i = 0; i < 3; ++i) writer.write_line("lost\n");
    EXPECT_EQ(writer.dropped_lines(), 3u);
    // The program's standard error itself stays blocking for everyone else.
    EXPECT_EQ(::fcntl(pipe.fds[1], F_GETFL) & O_NONBLOCK, 0);

    EXPECT_EQ(pipe.read_all(), filler);
    writer.write_line("next\n");
    EXPECT_EQ(pipe.read_all(), "stderr: 3 lines dropped\nnext\n");
    EXPECT_EQ(writer.dropped_lines(), 0u);
}

TEST(StderrWriter, TheRestOfALineWrittenInPartGoesFirstAndReportDroppedSaysTheCountAtTheEnd) {
    SmallPipe pipe;
    StderrWriter writer(pipe.fds[1]);
    const std::string longer(pipe.capacity + 100, 'a');
    writer.write_line(longer);       // only a pipe's worth goes out
    writer.write_line("dropped\n");  // its rest cannot: this one is dropped
    EXPECT_EQ(writer.dropped_lines(), 1u);
    EXPECT_EQ(pipe.read_all(), longer.substr(0, pipe.capacity));
    writer.report_dropped();
    EXPECT_EQ(pipe.read_all(), std::string(100, 'a') + dropped_lines_text(1));
    writer.report_dropped();  // nothing left to say
    EXPECT_EQ(pipe.read_all(), "");
}

TEST(StderrWriter, ARegularFileGetsEveryLine) {
    glowmere::testing::TempDir dir("glowmere-stderr");
    const auto path = dir.path() / "err.txt";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    {
        StderrWriter writer(fd);
        writer.write_line("one\n");
        writer.write_line("two\n");
        EXPECT_EQ(writer.dropped_lines(), 0u);
    }
    ::close(fd);
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "one\ntwo\n");
}

TEST(StderrWriter, AClosedDescriptorOnlyCounts) {
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    ::close(fds[0]);
    ::close(fds[1]);
    StderrWriter writer(fds[1]);
    writer.write_line("nowhere\n");
    EXPECT_EQ(writer.dropped_lines(), 1u);
}
