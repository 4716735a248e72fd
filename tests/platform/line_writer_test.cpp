#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>

#include "platform/line_writer.hpp"

using glowmere::platform::LineWriter;

TEST(LineWriter, LinesAndFramesLeaveInOrderAsWholeLines) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    {
        LineWriter writer(fds[1]);
        writer.write_line(R"({"event":"a","payload":null})");
        const std::uint8_t frame[] = {'f', 'o', 'o'};
        EXPECT_TRUE(writer.write_frame(3, frame));
        writer.write_line(R"({"id":1,"ok":2})");
        EXPECT_TRUE(writer.flush());
    }
    ::close(fds[1]);
    std::string out;
    char chunk[256];
    ssize_t n;
    while ((n = ::read(fds[0], chunk, sizeof chunk)) > 0) out.append(chunk, static_cast<std::size_t>(n));
    ::close(fds[0]);
    EXPECT_EQ(out, "{\"event\":\"a\",\"payload\":null}\n{\"channel\":3,\"data\":\"Zm9v\"}\n{\"id\":1,\"ok\":2}\n");
}

TEST(LineWriter, FramesAreDroppedInsteadOfWaitingForASlowReader) {
    ::signal(SIGPIPE, SIG_IGN);  // as the program does
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::uint64_t dropped = 0;
    {
        LineWriter writer(fds[1]);
        // Nobody reads: the pipe fills and the writer thread stalls, while
        // handing over frames must keep returning at once.
        std::vector<std::uint8_t> frame(1 << 20, 0x42);
        int accepted = 0;
        for (int i = 0; i < 32; ++i) accepted += writer.write_frame(1, frame) ? 1 : 0;
        dropped = writer.dropped_frames();
        EXPECT_GT(dropped, 0u);
        EXPECT_LE(accepted, 9);
        ::close(fds[0]);  // the reader goes away; the writer gives up instead of hanging
        EXPECT_FALSE(writer.flush());
    }
    ::close(fds[1]);
}
