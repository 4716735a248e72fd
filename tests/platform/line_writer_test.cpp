#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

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

TEST(LineWriter, EventsAreCoalescedByNameWhileTheReaderStallsAndAnswersAllSurvive) {
    ::signal(SIGPIPE, SIG_IGN);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const int events = 20000;
    std::uint64_t coalesced = 0;
    std::string out;
    std::thread reader;
    {
        LineWriter writer(fds[1]);
        // Nobody reads: the pipe fills up and the writer stalls. Events of two
        // names and answers keep coming.
        for (int i = 0; i < events; ++i) {
            writer.compose_event("osc-message", [&](std::string& line) {
                line = R"({"event":"osc-message","payload":)" + std::to_string(i) + "}";
            });
            if (i % 100 == 0) writer.write_line(R"({"id":)" + std::to_string(i) + R"(,"ok":null})");
            if (i % 1000 == 0)
                writer.compose_event("devices-updated", [&](std::string& line) {
                    line = R"({"event":"devices-updated","payload":)" + std::to_string(i) + "}";
                });
        }
        coalesced = writer.coalesced_events();
        EXPECT_GT(coalesced, 0u);
        // Now the front end reads again.
        reader = std::thread([&] {
            char chunk[65536];
            ssize_t n;
            while ((n = ::read(fds[0], chunk, sizeof chunk)) > 0) out.append(chunk, static_cast<std::size_t>(n));
        });
        EXPECT_TRUE(writer.flush(std::chrono::seconds(20)));
    }
    ::close(fds[1]);
    reader.join();
    ::close(fds[0]);

    std::vector<int> answers, osc, devices;
    std::size_t begin = 0;
    while (begin < out.size()) {
        const std::size_t end = out.find('\n', begin);
        ASSERT_NE(end, std::string::npos);
        const std::string line = out.substr(begin, end - begin);
        begin = end + 1;
        const auto number = [&](const std::string& after) {
            return std::stoi(line.substr(line.find(after) + after.size()));
        };
        if (line.rfind(R"({"id":)", 0) == 0) answers.push_back(number(R"("id":)"));
        else if (line.find("osc-message") != std::string::npos) osc.push_back(number(R"("payload":)"));
        else if (line.find("devices-updated") != std::string::npos) devices.push_back(number(R"("payload":)"));
        else ADD_FAILURE() << line;
    }
    // Every answer, in order.
    ASSERT_EQ(answers.size(), static_cast<std::size_t>(events / 100));
    for (std::size_t k = 0; k < answers.size(); ++k) EXPECT_EQ(answers[k], static_cast<int>(k * 100));
    // Events: in emission order, the latest of each name kept, the rest
    // coalesced; what waited never exceeded the cap by more than a few.
    EXPECT_EQ(osc.size() + coalesced + devices.size(), static_cast<std::size_t>(events + events / 1000));
    EXPECT_TRUE(std::is_sorted(osc.begin(), osc.end()));
    ASSERT_FALSE(osc.empty());
    EXPECT_EQ(osc.back(), events - 1);
    ASSERT_FALSE(devices.empty());
    EXPECT_EQ(devices.back(), (events - 1) / 1000 * 1000);
    // Written: what the pipe took before the stall plus at most the waiting cap.
    EXPECT_LE(osc.size(), LineWriter::kMaxWaitingEvents + 65536 / 30);
}
