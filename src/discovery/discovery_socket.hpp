#pragma once

// The UDP sockets of the responder and the discoveries: set up step by step
// through the senders' socket layer (each failing step names itself), then
// handed to the async run time; plus destination look-up and a receive with
// a deadline that never blocks a pool thread.

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/udp.hpp>

#include "protocol/udp_socket.hpp"
#include "util/result.hpp"

namespace glowmere::discovery {

using Udp = boost::asio::ip::udp;
using SteadyTime = std::chrono::steady_clock::time_point;

struct SocketStep {
    std::string failure_prefix;  // the error text is this prefix and the system's text
    std::function<util::Status(protocol::UdpSocket&)> apply;
};

// Opens an IPv4 UDP socket (close-on-exec; sends never raise SIGPIPE), runs
// the steps in order and hands the socket to the run time on `executor`.
// The first failure ends it with its step's text; the socket is closed then.
util::Result<Udp::socket> open_discovery_socket(boost::asio::any_io_executor executor, std::string_view create_prefix,
                                                const std::vector<SocketStep>& steps, std::string_view adopt_prefix);

// The step functions the tables name.
SocketStep bind_step(std::string failure_prefix, std::uint32_t address, std::uint16_t port);

// "Address already in use (os error 98)" for system errors, the library's
// text for others.
std::string error_text(const boost::system::error_code& error);

// "a.b.c.d:port"
std::string endpoint_text(const Udp::endpoint& endpoint);

// Host text and port to the first IPv4 address: a dotted quad directly, a
// name through the system resolver (on the run time's resolver thread).
boost::asio::awaitable<util::Result<Udp::endpoint>> resolve_destination(std::string host, std::uint16_t port);

// Sends one datagram; the error text on failure.
boost::asio::awaitable<util::Status> send_datagram(Udp::socket& socket, std::span<const std::uint8_t> datagram,
                                                   Udp::endpoint destination);

struct Datagram {
    std::size_t size = 0;
    Udp::endpoint sender;
};
struct DeadlineReached {};
using ReceiveOutcome = std::variant<Datagram, DeadlineReached, boost::system::error_code>;

// One datagram into `buffer` (cut to its size), at most until the deadline.
// A datagram already waiting is taken even when the deadline has passed.
// The caller runs on a strand (the receive races a timer).
boost::asio::awaitable<ReceiveOutcome> receive_until(Udp::socket& socket, std::span<std::uint8_t> buffer,
                                                     SteadyTime deadline);

// now + milliseconds, saturated at the clock's end instead of overflowing.
SteadyTime deadline_after(SteadyTime now, std::uint64_t milliseconds);

}  // namespace glowmere::discovery
