/*
 * Runs the OSC server on real loopback sockets and checks it through the fake's recorded calls and
 * the captured log. The server works on its own thread, so a test first waits for the bind result
 * and then polls for effects. One test sends two undecodable datagrams before a good one, the
 * other starts a second server on a port already in use.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "control/fake_remote_control.hpp"
#include "control/osc_server.hpp"
#include "support/log_capture.hpp"
#include "support/loopback_datagrams.hpp"
#include "util/log.hpp"

using namespace glowmere;
using namespace glowmere::control;
using glowmere::test::send_datagram;
using namespace std::string_literals;
using namespace std::chrono_literals;

namespace {

// Waits until `done` holds (the server works on its own thread).
template <class F>
bool eventually(F done) {
    // Up to 500 rounds of 10 ms give the server about five seconds; the check after the loop
    // covers a change during the last sleep.
    for (int i = 0; i < 500; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(10ms);
    }
    return done();
}

}  // namespace

TEST(OscServer, ServesDatagramsAndSurvivesBadOnes) {
    log::ScopedCapture capture;
    auto fake = std::make_shared<glowmere::testing::FakeRemoteControl>();
    // Port 0 lets the system pick a free port. The real number comes from wait_until_bound, while
    // the log line still shows the requested 0.
    auto server = OscServer::start(fake, "127.0.0.1", 0);
    const auto bound = server->wait_until_bound();
    ASSERT_TRUE(bound);
    const auto port = *bound;
    EXPECT_TRUE(capture.sink().contains("OSC control server listening on 127.0.0.1:0"));

    send_datagram(port, "garbage");
    // The address takes 23 characters and a NUL, 24 bytes, and the type tags 4 more, so the text
    // argument starts at byte 28, the offset in the second warning. The `s` suffix matters:
    // without it the strings would end at their first NUL.
    std::string big = "/glowmere/playback/play\0"s + ",s\0\0"s + std::string(1976, 'x') + "\0\0\0\0"s;  // 2008 bytes
    send_datagram(port, big);
    // The good packet goes last, so its call appearing means that both bad ones have been handled
    // and their warnings are there to count.
    send_datagram(port, "/glowmere/playback/play\0,\0\0\0"s);
    ASSERT_TRUE(eventually([&] { return fake->calls().size() == 1; }));
    EXPECT_EQ(fake->calls(), std::vector<std::string>{"play"});

    std::vector<std::string> warnings;
    for (const auto& r : capture.sink().records())
        if (r.level == log::Level::Warn) warnings.push_back(r.message);
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0], "OSC decode error: string without terminating NUL at byte 0");
    // Cut to 1536 bytes: the text argument loses its terminator.
    EXPECT_EQ(warnings[1], "OSC decode error: string without terminating NUL at byte 28");
    server->stop();
}

TEST(OscServer, TakenPortLogsTheBindFailure) {
    auto fake = std::make_shared<glowmere::testing::FakeRemoteControl>();
    auto first = OscServer::start(fake, "127.0.0.1", 0);
    const auto port = first->wait_until_bound();
    ASSERT_TRUE(port);
    // Capturing starts only after the first server is bound, so its listening message is not among
    // the records.
    log::ScopedCapture capture;
    const std::string text = "127.0.0.1:" + std::to_string(*port);
    auto second = OscServer::start(fake, "127.0.0.1", *port);
    EXPECT_FALSE(second->wait_until_bound());
    const auto records = capture.sink().records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].level, log::Level::Error);
    EXPECT_EQ(records[0].target, "osc");
    EXPECT_EQ(records[0].message, "OSC control server failed to bind " + text + ": Address already in use");
}
