/*
 * Receives OSC datagrams over UDP on a thread of its own and dispatches the decoded packets on
 * that same thread. start() returns without waiting for the bind; the thread binds, publishes the
 * port or the failure through the future behind wait_until_bound(), calls the callback and only
 * then enters the receive loop. Receive and decode errors are logged and the loop goes on. The
 * eventfd is what ends it: stop() writes to it and joins the thread.
 */
#include "control/osc_server.hpp"

#include <errno.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <future>

#include "control/osc_dispatch.hpp"
#include "platform/socket_address.hpp"
#include "protocol/osc_packet.hpp"
#include "util/log.hpp"
#include "util/os_error.hpp"

namespace glowmere::control {
namespace {

constexpr std::string_view kTarget = "osc";

// A UDP socket bound to the first address of `text` that binds.
util::Result<util::UniqueFd> bind_udp(const std::string& text) {
    auto split = platform::split_host_port(text);
    if (!split) return util::Err(std::move(split).error());
    auto addresses = platform::resolve_host(*split);
    if (!addresses) return util::Err(std::move(addresses).error());
    // Reported as it stands if the list is empty; otherwise each failed address overwrites it, so
    // the caller sees only the last error.
    std::string last_error(platform::kNoAddressesText);
    for (const auto& address : *addresses) {
        const boost::asio::ip::udp::endpoint endpoint(address, split->port);
        util::UniqueFd fd(::socket(endpoint.protocol().family(), SOCK_DGRAM | SOCK_CLOEXEC, 0));
        if (!fd) {
            last_error = util::os_error_text(errno);
            continue;
        }
        if (::bind(fd.get(), endpoint.data(), static_cast<socklen_t>(endpoint.size())) != 0) {
            last_error = util::os_error_text(errno);
            continue;
        }
        return fd;
    }
    return util::Err(std::move(last_error));
}

// Asks the system for the port, because a requested port 0 lets it choose a free one. Returns 0 if
// the query fails.
std::uint16_t bound_port(int fd) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
    if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
    return ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
}

}  // namespace

std::unique_ptr<OscServer> OscServer::start(std::shared_ptr<RemoteControl> control, std::string bind,
                                            std::uint16_t port, Settled on_settled) {
    std::unique_ptr<OscServer> server(new OscServer());
    // Set before the thread starts, because run() and stop() both use it without a lock.
    server->wake_ = util::UniqueFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    std::promise<std::optional<std::uint16_t>> settled;
    server->bound_ = settled.get_future().share();
    // The thread keeps this plain pointer, so the object must outlive it; the join in stop() sees
    // to that.
    OscServer* self = server.get();
    self->thread_ = std::thread([self, control = std::move(control), text = bind + ":" + std::to_string(port),
                                 settled = std::move(settled), on_settled = std::move(on_settled)]() mutable {
        auto bound = bind_udp(text);
        if (!bound) {
            log::error(kTarget, "OSC control server failed to bind {}: {}", text, bound.error());
            // The promise is settled before the callback runs, here and on success, so a callback
            // that calls wait_until_bound() does not block forever.
            settled.set_value(std::nullopt);
            if (on_settled) on_settled(util::Err(bound.error()));
            return;
        }
        self->socket_ = std::move(*bound);
        log::info(kTarget, "OSC control server listening on {}", text);
        const std::uint16_t bound_to = bound_port(self->socket_.get());
        settled.set_value(bound_to);
        if (on_settled) on_settled(bound_to);
        self->run(std::move(control));
    });
    return server;
}

// Blocks until the bind has succeeded or failed; none means it failed. The future is shared, so
// repeated calls give the same answer.
std::optional<std::uint16_t> OscServer::wait_until_bound() { return bound_.get(); }

void OscServer::run(std::shared_ptr<RemoteControl> control) {
    // Allocated and zeroed once, reused for every datagram.
    std::array<std::uint8_t, kOscReceiveBufferSize> buffer{};
    std::array<pollfd, 2> watched{pollfd{socket_.get(), POLLIN, 0}, pollfd{wake_.get(), POLLIN, 0}};
    while (true) {
        const int ready = ::poll(watched.data(), watched.size(), -1);
        if (ready < 0) {
            if (errno == EINTR) continue;
            log::warn(kTarget, "OSC recv error: {}", util::os_error_text(errno));
            continue;
        }
        // Checked before the socket, so a stop takes effect even while datagrams keep arriving.
        if (watched[1].revents != 0) return;
        if (watched[0].revents == 0) continue;
        // poll can report a datagram that is then dropped, and a blocking recv would hang there,
        // deaf to the wake. A datagram longer than the buffer is cut to its size.
        const ssize_t received = ::recv(socket_.get(), buffer.data(), buffer.size(), MSG_DONTWAIT);
        if (received < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
            log::warn(kTarget, "OSC recv error: {}", util::os_error_text(errno));
            continue;
        }
        auto packet = protocol::decode_osc_packet(std::span(buffer.data(), static_cast<std::size_t>(received)));
        if (!packet) {
            log::warn(kTarget, "OSC decode error: {}", packet.error());
            continue;
        }
        dispatch_osc_packet(*control, *packet);
    }
}

void OscServer::stop() {
    if (wake_) {
        const std::uint64_t one = 1;
        // The loop never reads the counter, so the wake stays pending and a stop during the bind
        // is not lost.
        [[maybe_unused]] const auto written = ::write(wake_.get(), &one, sizeof one);
    }
    // A second call finds nothing to join. The server's own thread must not get here, so neither
    // on_settled nor an action may call stop(): a thread cannot join itself.
    if (thread_.joinable()) thread_.join();
}

OscServer::~OscServer() { stop(); }

}  // namespace glowmere::control
