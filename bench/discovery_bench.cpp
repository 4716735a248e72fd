// The Art-Net node's costs on loopback. ResponderAnsweredPoll: one poll sent
// and its reply received, per iteration (the whole round trip through the
// kernel), beside BuildOwnReply, the responder's own share of it (interface
// list, own address, reply bytes). DiscoveryBurst: 1,000 ArtPollReply
// datagrams sent at once to the responder while a discovery collects;
// counters say how many the kernel delivered, how many were published on the
// reply channel, how many the discovery dropped as lagged and how many nodes
// it listed.

#include <benchmark/benchmark.h>

#include <future>
#include <string>
#include <thread>

#include "discovery/artpoll_discovery.hpp"
#include "discovery/artpoll_responder.hpp"
#include "discovery/discovery_test_support.hpp"
#include "discovery/node_addressing.hpp"
#include "support/log_capture.hpp"
#include "support/udp_peer.hpp"
#include "util/log.hpp"

namespace {

using namespace glowmere;
using namespace glowmere::discovery;
using namespace glowmere::discovery::testing;
using test::UdpPeer;

platform::InterfaceLister loopback_only() { return fixed_interfaces({v4_interface("lo", 0x7F000001, 0xFF000000)}); }

struct RunningResponder {
    explicit RunningResponder(std::uint16_t reply_port, platform::InterfaceLister interfaces) {
        ResponderOptions options;
        options.listen_port = 0;
        options.reply_port = reply_port;
        options.interfaces = std::move(interfaces);
        options.channel = channel;
        responder = *ArtPollResponder::open(pool.executor(), options);
        pool.spawn(responder->run());
    }
    ~RunningResponder() { responder->stop(); }

    platform::TaskPool pool{2};
    std::shared_ptr<ArtPollReplyChannel> channel = std::make_shared<ArtPollReplyChannel>();
    std::shared_ptr<ArtPollResponder> responder;
};

void ResponderAnsweredPoll(benchmark::State& state) {
    UdpPeer client;
    // The machine's real interface list, as the responder reads it per poll.
    RunningResponder running(client.port(), platform::list_interface_addresses);
    const Bytes poll = poll_bytes();
    for (auto _ : state) {
        client.send_to("127.0.0.1", running.responder->port(), poll);
        auto reply = client.receive(1000);
        if (!reply) state.SkipWithError("no reply");
        benchmark::DoNotOptimize(reply);
    }
    state.counters["polls answered"] = static_cast<double>(running.responder->polls_answered());
}
BENCHMARK(ResponderAnsweredPoll)->Unit(benchmark::kMicrosecond);

void BuildOwnReply(benchmark::State& state) {
    for (auto _ : state) {
        const InterfaceList list = platform::list_interface_addresses();
        const std::uint32_t own = own_address_for(0x7F000001, list);
        auto reply = build_own_artpoll_reply(own, NodeVersion{1, 0});
        benchmark::DoNotOptimize(reply);
    }
}
BENCHMARK(BuildOwnReply)->Unit(benchmark::kMicrosecond);

void DiscoveryBurst(benchmark::State& state) {
    log::ScopedCapture log;
    const int burst = static_cast<int>(state.range(0));
    UdpPeer sink;
    UdpPeer nodes;
    RunningResponder running(sink.port(), loopback_only());
    std::vector<Bytes> replies;
    for (int i = 0; i < burst; ++i) {
        FakeReply r;
        r.ip = {10, static_cast<std::uint8_t>(i >> 8), static_cast<std::uint8_t>(i & 0xFF), 1};
        r.short_name = "node" + std::to_string(i);
        replies.push_back(reply_bytes(r));
    }
    double delivered = 0, listed = 0, lagged = 0;
    for (auto _ : state) {
        log.sink().clear();
        const std::uint64_t heard_before = running.responder->replies_heard();
        ArtPollDiscoveryOptions options;
        options.poll_port = sink.port();
        options.limited_broadcast = 0x7FFFFFFF;
        options.interfaces = loopback_only();
        options.channel = running.channel;
        auto result = std::async(std::launch::async, [&] {
            return run_on(running.pool, discover_artnet_nodes({"127.0.0.1", "127.0.0.1", 300}, options));
        });
        while (running.channel->receiver_count() == 0) std::this_thread::yield();
        for (const auto& r : replies) nodes.send_to("127.0.0.1", running.responder->port(), r);
        auto found = result.get();
        delivered = static_cast<double>(running.responder->replies_heard() - heard_before);
        listed = found.ok() ? static_cast<double>(found->size()) : 0;
        lagged = 0;
        for (const auto& rec : log.sink().records()) {
            constexpr std::string_view prefix = "ArtPoll discovery lagged, ";
            if (rec.message.rfind(prefix, 0) == 0) lagged += std::stod(rec.message.substr(prefix.size()));
        }
    }
    state.counters["sent"] = burst;
    state.counters["published"] = delivered;
    state.counters["dropped (lagged)"] = lagged;
    state.counters["listed"] = listed;
}
BENCHMARK(DiscoveryBurst)->Arg(1000)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
