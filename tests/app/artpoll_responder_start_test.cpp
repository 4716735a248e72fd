// Set-up's start of the Art-Net node on the real port, in a namespace of the
// test's own: the stopper ends the task and frees the port; a port held by
// another program is logged and leaves nothing to stop.

#include "app/artpoll_responder_start.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "support/log_capture.hpp"
#include "support/netns.hpp"
#include "support/udp_peer.hpp"
#include "util/log.hpp"

namespace glowmere::app {
namespace {

using test::NetNamespace;
using test::UdpPeer;

bool port_free(const NetNamespace& ns) {
    return ns.within([] {
        try {
            UdpPeer probe(UdpPeer::Options{"0.0.0.0", 6454});  // no address reuse
            return true;
        } catch (const std::exception&) {
            return false;
        }
    });
}

bool wait_for(const log::CaptureSink& sink, const std::string& message) {
    for (int i = 0; i < 500; ++i) {
        if (sink.contains(message)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(ArtPollResponderStart, StopperEndsTheTaskAndFreesThePort) {
    auto ns = NetNamespace::create("start");
    if (!ns) GTEST_SKIP() << ns.error();
    log::ScopedCapture log;
    auto pool = (*ns)->within([] { return std::make_unique<platform::TaskPool>(2); });
    auto stop = start_artpoll_responder(*pool, discovery::NodeVersion{1, 0});
    ASSERT_TRUE(wait_for(log.sink(), "ArtPoll responder listening on 0.0.0.0:6454 (OEM 0x00FF)"));
    EXPECT_FALSE(port_free(**ns));
    stop();
    EXPECT_TRUE(port_free(**ns)) << "the socket is closed once the stopper returns";
    stop();  // a second stop finds nothing to do
}

TEST(ArtPollResponderStart, PortHeldByAnotherProgramIsLoggedAndNothingRuns) {
    auto ns = NetNamespace::create("held");
    if (!ns) GTEST_SKIP() << ns.error();
    log::ScopedCapture log;
    auto holder = (*ns)->within([] { return std::make_unique<UdpPeer>(UdpPeer::Options{"0.0.0.0", 6454}); });
    auto pool = (*ns)->within([] { return std::make_unique<platform::TaskPool>(1); });
    auto stop = start_artpoll_responder(*pool, discovery::NodeVersion{1, 0});
    const std::string line =
        "Failed to start ArtPoll responder: Responder bind to '0.0.0.0:6454' failed: Address already in use (os "
        "error 98)";
    ASSERT_TRUE(wait_for(log.sink(), line));
    for (const auto& r : log.sink().records())
        if (r.message == line) {
            EXPECT_EQ(r.level, log::Level::Warn);
            EXPECT_EQ(r.target, "glowmere_studio_lib");
        }
    stop();
}

}  // namespace
}  // namespace glowmere::app
