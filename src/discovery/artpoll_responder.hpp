#pragma once

// The Art-Net node: owns UDP port 6454, answers every ArtPoll with the
// application's ArtPollReply and publishes every ArtPollReply it hears (its
// own included) on the reply channel, which is how discoveries learn of nodes.

#include <atomic>
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <memory>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>

#include "discovery/artpoll_reply_channel.hpp"
#include "discovery/discovery_socket.hpp"
#include "discovery/own_artpoll_reply.hpp"
#include "platform/network_interfaces.hpp"
#include "util/result.hpp"

namespace glowmere::discovery {

inline constexpr std::uint16_t kArtNetPort = 6454;
inline constexpr std::size_t kResponderBufferSize = 1024;

struct ResponderOptions {
    NodeVersion version;
    std::uint16_t listen_port = kArtNetPort;  // tests listen elsewhere
    std::uint16_t reply_port = kArtNetPort;   // replies go to this port of the poller
    platform::InterfaceLister interfaces = platform::list_interface_addresses;
    std::shared_ptr<ArtPollReplyChannel> channel;  // none: the process-wide channel
};

class ArtPollResponder : public std::enable_shared_from_this<ArtPollResponder> {
public:
    // The socket set-up; fails with the text of the step that failed.
    static util::Result<std::shared_ptr<ArtPollResponder>> open(boost::asio::any_io_executor executor,
                                                                ResponderOptions options);

    // Receives, answers and publishes one datagram after the other, on the
    // responder's own strand, until stop().
    boost::asio::awaitable<void> run();
    // From any thread: closes the socket; run() then returns.
    void stop();

    std::uint16_t port() const { return port_; }
    // The socket's descriptor, for tests that break it on purpose.
    int native_handle() { return socket_.native_handle(); }
    std::uint64_t polls_answered() const { return polls_answered_.load(std::memory_order_relaxed); }
    std::uint64_t replies_heard() const { return replies_heard_.load(std::memory_order_relaxed); }

private:
    ArtPollResponder(boost::asio::strand<boost::asio::any_io_executor> strand, Udp::socket socket,
                     ResponderOptions options);
    boost::asio::awaitable<void> receive_loop(std::shared_ptr<ArtPollResponder> keep_alive);
    boost::asio::awaitable<void> answer_poll(const Udp::endpoint& poller);
    void publish_reply(std::span<const std::uint8_t> datagram, const Udp::endpoint& sender);

    boost::asio::strand<boost::asio::any_io_executor> strand_;
    Udp::socket socket_;
    boost::asio::steady_timer back_off_;
    ResponderOptions options_;
    std::shared_ptr<ArtPollReplyChannel> channel_;
    std::uint16_t port_ = 0;
    bool stopping_ = false;  // touched on the strand only
    std::array<std::uint8_t, kResponderBufferSize> buffer_{};
    std::atomic<std::uint64_t> polls_answered_{0};
    std::atomic<std::uint64_t> replies_heard_{0};
};

// The task body set-up starts: opens the responder on the running task's
// executor, logs where it listens, hands it to `on_open` (which may keep it
// to stop it later) and runs it. Returns only when the set-up fails (with its
// error) or after stop().
boost::asio::awaitable<util::Status> run_artpoll_responder(
    ResponderOptions options, std::function<void(std::shared_ptr<ArtPollResponder>)> on_open = {});

// "ArtPoll responder listening on 0.0.0.0:<port> (OEM 0xHHLL)"
std::string responder_listening_line(std::uint16_t port);

}  // namespace glowmere::discovery
