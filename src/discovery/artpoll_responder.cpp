/*
 * Receives datagrams on one socket, one after the other, and acts on their kind: a poll is
 * answered by sending out a reply, while a poll reply is decoded and published on the channel that
 * discoveries read. open() sets the socket up on a strand, run() spawns the loop there and stop()
 * posts the shutdown to the same strand, so the socket, the stop flag and the buffer need no lock.
 * The two counters are atomic because their getters may be called from other threads.
 * run_artpoll_responder strings these steps together as one task.
 */
#include "discovery/artpoll_responder.hpp"

#include <algorithm>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <fmt/format.h>

#include "discovery/node_addressing.hpp"
#include "protocol/artnet_node.hpp"
#include "util/log.hpp"

namespace glowmere::discovery {

namespace asio = boost::asio;

namespace {

constexpr std::string_view kTarget = "artnet";

// A receive error that repeats (a socket gone bad) would otherwise spin a
// pool thread and flood the log: the first is retried at once, the next ones
// after a pause that doubles up to a second.
constexpr std::chrono::milliseconds kFirstBackOff{10};
constexpr std::chrono::milliseconds kLongestBackOff{1000};

std::vector<SocketStep> responder_steps(std::uint16_t port) {
    // The reuse options come before the bind, because that is when the system decides whether the
    // port may be shared.
    return {
        {"Responder SO_REUSEADDR failed: ", [](protocol::UdpSocket& s) { return s.set_reuse_address(true); }},
        {"Responder SO_REUSEPORT failed: ", [](protocol::UdpSocket& s) { return s.set_reuse_port(true); }},
        {"Responder broadcast enable failed: ", [](protocol::UdpSocket& s) { return s.set_broadcast(true); }},
        {"Responder non-blocking mode failed: ", [](protocol::UdpSocket& s) { return s.set_non_blocking(); }},
        bind_step(fmt::format("Responder bind to '0.0.0.0:{}' failed: ", port), 0, port),
    };
}

}  // namespace

// The code is printed as two bytes, each padded to two hex digits, so leading zeros are kept.
std::string responder_listening_line(std::uint16_t port) {
    return fmt::format("ArtPoll responder listening on 0.0.0.0:{} (OEM 0x{:02X}{:02X})", port, kNodeOemCode >> 8,
                       kNodeOemCode & 0xFF);
}

util::Result<std::shared_ptr<ArtPollResponder>> ArtPollResponder::open(asio::any_io_executor executor,
                                                                       ResponderOptions options) {
    // Both the socket and, through the constructor, the back-off timer get this strand as their
    // executor.
    auto strand = asio::make_strand(executor);
    auto socket =
        open_discovery_socket(strand, "Responder socket creation failed: ", responder_steps(options.listen_port),
                              "Responder async socket registration failed: ");
    if (!socket) return util::Err(std::move(socket).error());
    // Owned by a shared_ptr from the start, which shared_from_this() in run() and stop() depends
    // on. The private constructor rules out make_shared.
    return std::shared_ptr<ArtPollResponder>(
        new ArtPollResponder(std::move(strand), std::move(*socket), std::move(options)));
}

// The initialisers read members set before them: back_off_ needs strand_ and channel_ needs
// options_. Initialisation follows the order of declaration in the class, so keep that order
// there.
ArtPollResponder::ArtPollResponder(asio::strand<asio::any_io_executor> strand, Udp::socket socket,
                                   ResponderOptions options)
    : strand_(std::move(strand)),
      socket_(std::move(socket)),
      back_off_(strand_),
      options_(std::move(options)),
      channel_(options_.channel ? options_.channel : artpoll_reply_channel()) {
    boost::system::error_code ignored;
    // Asked of the socket rather than taken from the options, since with listen_port 0 the system
    // picks the port.
    port_ = socket_.local_endpoint(ignored).port();
}

asio::awaitable<void> ArtPollResponder::run() {
    // Every step of the loop runs on the strand, so stop() never races it;
    // the loop holds the responder until it has ended.
    auto loop = asio::co_spawn(strand_, receive_loop(shared_from_this()), asio::use_awaitable);
    co_await std::move(loop);
}

void ArtPollResponder::stop() {
    // The handler owns a reference, so the responder lives until it has run, even if the caller
    // lets go at once.
    asio::post(strand_, [self = shared_from_this()] {
        // Set before the close, so that the loop, woken by the aborted receive, already finds the
        // flag. Cancelling the timer likewise cuts a back-off pause short.
        self->stopping_ = true;
        boost::system::error_code ignored;
        self->socket_.close(ignored);
        self->back_off_.cancel();
    });
}

asio::awaitable<void> ArtPollResponder::receive_loop(std::shared_ptr<ArtPollResponder> /*keep_alive*/) {
    auto back_off = std::chrono::milliseconds(0);
    // Tested on every round as well as after the receive, because stop() may also take effect
    // during a pause or while a poll is being answered.
    while (!stopping_) {
        Udp::endpoint sender;
        auto receive = socket_.async_receive_from(asio::buffer(buffer_), sender, asio::as_tuple(asio::use_awaitable));
        auto [error, size] = co_await std::move(receive);
        // Ahead of the error check: closing the socket completes the receive with an error, which
        // should not be logged as a fault on shutdown.
        if (stopping_) break;
        if (error) {
            log::warn(kTarget, "ArtPoll responder recv error: {}", error_text(error));
            if (back_off.count() > 0) {
                back_off_.expires_after(back_off);
                auto pause = back_off_.async_wait(asio::as_tuple(asio::use_awaitable));
                co_await std::move(pause);
            }
            // The pause starts at 0, so the first error is retried at once; 0 * 2 is clamped up to
            // 10 ms for the second, then 20, 40 and so on to 640, after which 1280 is cut to 1000.
            back_off = std::clamp(back_off * 2, kFirstBackOff, kLongestBackOff);
            continue;
        }
        back_off = std::chrono::milliseconds(0);
        // Only the first `size` bytes belong to this datagram; the rest of the buffer may still
        // hold an earlier, longer one.
        const std::span<const std::uint8_t> datagram(buffer_.data(), size);
        switch (protocol::classify_artnet(datagram)) {
            // Awaited in place, so the next receive starts only after the answer. That keeps
            // `sender`, which answer_poll takes by reference, alive and unchanged.
            case protocol::ArtNetKind::Poll: co_await answer_poll(sender); break;
            case protocol::ArtNetKind::PollReply: publish_reply(datagram, sender); break;
            case protocol::ArtNetKind::Invalid:
            case protocol::ArtNetKind::Other: break;
        }
    }
}

asio::awaitable<void> ArtPollResponder::answer_poll(const Udp::endpoint& poller) {
    const InterfaceList first_reading = options_.interfaces();
    // 0 stands for no known own address, as with a poller that is not IPv4. The reply is still
    // built, but goes to the poller alone.
    const std::uint32_t own =
        poller.address().is_v4() ? own_address_for(poller.address().to_v4().to_uint(), first_reading) : 0;

    auto reply = build_own_artpoll_reply(own, options_.version);
    if (!reply) {
        log::warn(kTarget, "ArtPollReply serialization failed: {}", reply.error());
        co_return;
    }

    // The subnet's broadcast first (only for a known own address), then the
    // poller itself, at the Art-Net port rather than the port it polled from.
    std::array<Udp::endpoint, 2> destinations;
    // Ends as 2 when a subnet broadcast was found, otherwise as 1 with the poller in the first
    // place.
    std::size_t count = 0;
    if (own != 0) {
        const InterfaceList second_reading = options_.interfaces();
        if (auto broadcast = broadcast_address_for(own, second_reading))
            destinations[count++] = Udp::endpoint(asio::ip::address_v4(*broadcast), options_.reply_port);
    }
    destinations[count++] = Udp::endpoint(poller.address(), options_.reply_port);

    for (std::size_t i = 0; i < count; ++i) {
        const auto& destination = destinations[i];
        auto send = send_datagram(socket_, *reply, destination);
        auto sent = co_await std::move(send);
        // A failed send is logged and the loop goes on, so a broadcast that fails does not cost
        // the poller its own copy.
        if (!sent) log::warn(kTarget, "ArtPollReply send to '{}' failed: {}", endpoint_text(destination), sent.error());
        else
            log::debug(kTarget, "ArtPollReply sent to {} for poll from {}", endpoint_text(destination),
                       endpoint_text(poller));
    }
    // Counts once per poll, not per datagram, and whatever the sends returned. A reply that could
    // not be built has left the method earlier and is not counted.
    polls_answered_.fetch_add(1, std::memory_order_relaxed);
}

void ArtPollResponder::publish_reply(std::span<const std::uint8_t> datagram, const Udp::endpoint& sender) {
    protocol::ArtPollReply reply;
    // A reply that cannot be decoded is dropped silently, neither published nor counted.
    if (!protocol::read_artpoll_reply(datagram, reply)) return;
    channel_->publish(protocol::artnet_node_from_reply(reply, sender.address().to_string()));
    // Counted whether or not a discovery was subscribed to receive it.
    replies_heard_.fetch_add(1, std::memory_order_relaxed);
}

asio::awaitable<util::Status> run_artpoll_responder(ResponderOptions options,
                                                    std::function<void(std::shared_ptr<ArtPollResponder>)> on_open) {
    auto executor = co_await asio::this_coro::executor;
    auto responder = ArtPollResponder::open(executor, std::move(options));
    if (!responder) co_return util::Err(std::move(responder).error());
    log::info(kTarget, "{}", responder_listening_line((*responder)->port()));
    // Called before the loop starts. If the callback calls stop(), its handler is queued on the
    // strand ahead of the loop, which then ends without receiving anything.
    if (on_open) on_open(*responder);
    auto run = (*responder)->run();
    co_await std::move(run);
    co_return util::Ok();
}

}  // namespace glowmere::discovery
