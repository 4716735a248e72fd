/*
 * UDP helpers for the discovery code: opening a socket step by step, resolving and sending,
 * receiving with a deadline, and turning errors and endpoints into text. A socket starts out as a
 * protocol::UdpSocket, on which the set-up steps run, and its descriptor is then handed to an Asio
 * socket for the coroutines. Network failures come back as values rather than exceptions, which is
 * why the Asio calls take an error argument or as_tuple. Deadlines are points on the steady clock.
 */
#include "discovery/discovery_socket.hpp"

#include <arpa/inet.h>

#include <fmt/format.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/ip/address_v4.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace glowmere::discovery {

namespace asio = boost::asio;

util::Result<Udp::socket> open_discovery_socket(asio::any_io_executor executor, std::string_view create_prefix,
                                                const std::vector<SocketStep>& steps, std::string_view adopt_prefix) {
    auto opened = protocol::UdpSocket::open();
    if (!opened) return util::Err(std::string(create_prefix) + opened.error());
    protocol::UdpSocket socket = std::move(*opened);
    for (const auto& step : steps) {
        // Later steps rely on earlier ones, so the first failure ends the set-up; its text is the
        // step's prefix followed by the error.
        if (auto status = step.apply(socket); !status) return util::Err(step.failure_prefix + status.error());
    }
    Udp::socket adopted(executor);
    boost::system::error_code error;
    adopted.assign(Udp::v4(), socket.fd(), error);
    if (error) return util::Err(std::string(adopt_prefix) + error_text(error));
    // Ownership changes hands only after assign() has succeeded. From here on `adopted` alone is
    // responsible for the descriptor, so it must not be given up earlier or kept by both.
    socket.release();
    // Synchronous reads on the adopted socket must not block either.
    adopted.non_blocking(true, error);
    return adopted;
}

SocketStep bind_step(std::string failure_prefix, std::uint32_t address, std::uint16_t port) {
    return {std::move(failure_prefix), [address, port](protocol::UdpSocket& s) {
                sockaddr_in a{};
                a.sin_family = AF_INET;
                a.sin_addr.s_addr = htonl(address);
                a.sin_port = htons(port);
                return s.bind(a);
            }};
}

std::string error_text(const boost::system::error_code& error) {
    // An error number means something only within its category. System numbers go through
    // os_error_text; others, such as the resolver's, must use their own category's message.
    if (error.category() == boost::system::system_category()) return protocol::os_error_text(error.value());
    return error.message();
}

std::string endpoint_text(const Udp::endpoint& endpoint) {
    return fmt::format("{}:{}", endpoint.address().to_string(), endpoint.port());
}

// The host is taken by value, so it stays valid while the coroutine is suspended in the lookup.
asio::awaitable<util::Result<Udp::endpoint>> resolve_destination(std::string host, std::uint16_t port) {
    in_addr literal{};
    if (::inet_pton(AF_INET, host.c_str(), &literal) == 1)
        co_return Udp::endpoint(asio::ip::address_v4(ntohl(literal.s_addr)), port);
    // The resolver would take an empty host for the local machine.
    if (host.empty()) co_return util::Err(std::string("failed to look up '': empty host name"));
    auto executor = co_await asio::this_coro::executor;
    Udp::resolver resolver(executor);
    const std::string service = std::to_string(port);
    auto lookup = resolver.async_resolve(Udp::v4(), host, service, asio::as_tuple(asio::use_awaitable));
    auto [error, results] = co_await std::move(lookup);
    if (error) co_return util::Err(fmt::format("failed to look up '{}': {}", host, error.message()));
    if (results.empty()) co_return util::Err(fmt::format("failed to look up '{}': no IPv4 address", host));
    // Only the first IPv4 result is used, even when the name has several.
    co_return results.begin()->endpoint();
}

// Datagram and socket are only referred to, so the caller must keep both alive until the awaited
// send has completed; the destination is a copy.
asio::awaitable<util::Status> send_datagram(Udp::socket& socket, std::span<const std::uint8_t> datagram,
                                            Udp::endpoint destination) {
    auto send = socket.async_send_to(asio::buffer(datagram.data(), datagram.size()), destination,
                                     asio::as_tuple(asio::use_awaitable));
    auto [error, sent] = co_await std::move(send);
    if (error) co_return util::Err(error_text(error));
    // The byte count needs no check, since a UDP datagram is sent whole or not at all.
    co_return util::Ok();
}

asio::awaitable<ReceiveOutcome> receive_until(Udp::socket& socket, std::span<std::uint8_t> buffer,
                                              SteadyTime deadline) {
    using namespace asio::experimental::awaitable_operators;
    Datagram datagram;
    boost::system::error_code error;
    // Tries without waiting first, so a datagram already queued is returned even when the deadline
    // has passed. This needs the non-blocking mode set by open_discovery_socket; a blocking socket
    // would hold up the thread here.
    datagram.size = socket.receive_from(asio::buffer(buffer.data(), buffer.size()), datagram.sender, 0, error);
    if (!error) co_return datagram;
    // would_block just means the queue is empty; any other error goes straight to the caller.
    if (error != asio::error::would_block) co_return error;
    if (std::chrono::steady_clock::now() >= deadline) co_return DeadlineReached{};

    asio::steady_timer timer(socket.get_executor());
    timer.expires_at(deadline);
    auto receive = socket.async_receive_from(asio::buffer(buffer.data(), buffer.size()), datagram.sender,
                                             asio::as_tuple(asio::use_awaitable));
    auto expiry = timer.async_wait(asio::as_tuple(asio::use_awaitable));
    // The first wait to finish cancels the other, and the operator resumes only when both have
    // ended, so nothing writes to the buffer or the sender after this coroutine returns.
    auto first = std::move(receive) || std::move(expiry);
    auto outcome = co_await std::move(first);
    if (outcome.index() == 1) co_return DeadlineReached{};
    auto [receive_error, size] = std::get<0>(outcome);
    if (receive_error) co_return receive_error;
    datagram.size = size;
    co_return datagram;
}

SteadyTime deadline_after(SteadyTime now, std::uint64_t milliseconds) {
    using Rep = SteadyTime::duration::rep;
    // Room left before the clock's end, in whole milliseconds.
    const auto room = std::chrono::duration_cast<std::chrono::milliseconds>(SteadyTime::max() - now).count();
    // Caps instead of overflowing: with room for 5000 ms, a request of 4999 is added normally,
    // while 5000 or more gives the clock's maximum. Comparing as unsigned before the cast below
    // keeps a huge value from turning negative.
    if (room <= 0 || milliseconds >= static_cast<std::uint64_t>(room)) return SteadyTime::max();
    return now + std::chrono::milliseconds(static_cast<Rep>(milliseconds));
}

}  // namespace glowmere::discovery
