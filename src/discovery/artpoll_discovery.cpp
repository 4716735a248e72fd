/*
 * Runs one discovery window as a coroutine: it subscribes to the reply channel, opens a
 * short-lived UDP socket, polls the requested broadcast address and, where that differs, the
 * limited broadcast too, then drains the channel until the deadline or until the channel closes.
 * The socket only sends; nodes arrive solely through the channel. discover_artnet_nodes puts this
 * body on a strand and takes its result back through an optional. A failed socket set-up ends the
 * discovery with an error, while a failed lookup or send does not.
 */
#include "discovery/artpoll_discovery.hpp"

#include <algorithm>
#include <optional>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <fmt/format.h>

#include "discovery/discovery_socket.hpp"
#include "discovery/node_addressing.hpp"
#include "protocol/artpoll_packet.hpp"
#include "util/log.hpp"

namespace glowmere::discovery {

namespace asio = boost::asio;

namespace {

constexpr std::string_view kTarget = "artnet";

// No address reuse: the poll goes out from a port of its own.
std::vector<SocketStep> discovery_steps() {
    // Applied in this order by open_discovery_socket, which stops at the first failure. Port 0 in
    // the bind lets the system pick a free port.
    return {
        {"Broadcast activation failed: ", [](protocol::UdpSocket& s) { return s.set_broadcast(true); }},
        {"Non-blocking mode failed: ", [](protocol::UdpSocket& s) { return s.set_non_blocking(); }},
        bind_step("Socket bind to '0.0.0.0:0' failed: ", 0, 0),
    };
}

bool contains(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

using NodesOutcome = util::Result<std::vector<protocol::ArtNetNode>>;

asio::awaitable<NodesOutcome> discover(DiscoveryRequest request, ArtPollDiscoveryOptions options) {
    // Without a requested address the first poll already goes to the limited broadcast, and the
    // second one below is skipped.
    const std::string broadcast = request.broadcast_addr.value_or(std::string(kLimitedBroadcast));
    const std::uint64_t timeout_ms = request.timeout_or_default();
    // The strand the body was spawned on; the receiver's waits and the socket are tied to it as
    // well.
    auto executor = co_await asio::this_coro::executor;

    // Subscribed before the poll goes out, so no answer is missed.
    const std::shared_ptr<ArtPollReplyChannel> channel = options.channel ? options.channel : artpoll_reply_channel();
    auto receiver = channel->subscribe(executor);

    auto socket = open_discovery_socket(executor, "Socket creation failed: ", discovery_steps(),
                                        "Async socket registration failed: ");
    if (!socket) co_return util::Err(std::move(socket).error());

    const protocol::ArtPollPacket poll = protocol::build_artpoll();
    const std::string destination = fmt::format("{}:{}", broadcast, options.poll_port);
    auto resolving = resolve_destination(broadcast, options.poll_port);
    auto resolved = co_await std::move(resolving);
    // A failed lookup is folded into the same status as a failed send, so both end in the warning
    // below and the discovery still goes on to collect.
    util::Status first_send = resolved ? util::Ok() : util::Status(util::Err(resolved.error()));
    if (resolved) {
        auto send = send_datagram(*socket, poll, *resolved);
        first_send = co_await std::move(send);
    }
    if (!first_send) log::warn(kTarget, "ArtPoll send to '{}' failed: {}", destination, first_send.error());
    else log::info(kTarget, "ArtPoll sent via {} to {} (timeout: {}ms)", request.bind_ip, destination, timeout_ms);

    if (broadcast != kLimitedBroadcast) {
        // Also the limited broadcast, for nodes outside the chosen subnet; its
        // outcome does not matter.
        const Udp::endpoint everyone(asio::ip::address_v4(options.limited_broadcast), options.poll_port);
        auto send = send_datagram(*socket, poll, everyone);
        co_await std::move(send);
    }

    const std::vector<std::string> own_addresses = own_address_texts(options.interfaces());
    // The window opens only after the sends, so a slow lookup does not shorten it. Replies that
    // came in meanwhile are waiting in the channel.
    const SteadyTime deadline = deadline_after(std::chrono::steady_clock::now(), timeout_ms);

    protocol::ArtNetNodeList nodes;
    for (;;) {
        // Needed although receive_until knows the deadline: it hands out a waiting record even
        // when the time is up, so a steady stream of replies could otherwise keep the loop going.
        if (std::chrono::steady_clock::now() >= deadline) break;
        auto next = receiver->receive_until(deadline);
        Received received = co_await std::move(next);
        if (std::holds_alternative<ReceiveTimedOut>(received) || std::holds_alternative<ChannelClosed>(received)) break;
        if (const auto* lagged = std::get_if<Lagged>(&received)) {
            log::warn(kTarget, "ArtPoll discovery lagged, {} replies dropped", lagged->dropped);
            // The receiver has already moved on to the oldest record kept, so the next round
            // simply reads on from there.
            continue;
        }
        auto& node = std::get<protocol::ArtNetNode>(received);
        if (contains(own_addresses, node.ip_adresse)) continue;
        // Copied first, because the log line after add() would otherwise read from a moved-from
        // node.
        const std::string name = node.kurzname, address = node.ip_adresse;
        if (nodes.add(std::move(node))) log::info(kTarget, "Art-Net node found: {} ({})", name, address);
    }

    log::info(kTarget, "ArtPoll discovery finished: {} node(s) found", nodes.nodes().size());
    co_return nodes.take();
}

// co_spawn hands results through a default-made value, which a Result is not.
asio::awaitable<void> discover_into(std::optional<NodesOutcome>& out, DiscoveryRequest request,
                                    ArtPollDiscoveryOptions options) {
    auto running = discover(std::move(request), std::move(options));
    out.emplace(co_await std::move(running));
}

}  // namespace

asio::awaitable<NodesOutcome> discover_artnet_nodes(DiscoveryRequest request, ArtPollDiscoveryOptions options) {
    // Waits race timers against sockets and the channel: one strand keeps
    // their completions and cancellations in order.
    auto executor = co_await asio::this_coro::executor;
    std::optional<NodesOutcome> outcome;
    // The body writes through a reference to `outcome`, which stays valid because this coroutine
    // waits for it to end.
    auto body = discover_into(outcome, std::move(request), std::move(options));
    auto run = asio::co_spawn(asio::make_strand(executor), std::move(body), asio::use_awaitable);
    // An exception from the body is rethrown here, so the line below is reached only when
    // `outcome` has been filled.
    co_await std::move(run);
    co_return std::move(*outcome);
}

}  // namespace glowmere::discovery
