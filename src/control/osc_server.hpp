#pragma once

// The OSC server: one thread of its own with its own UDP socket, receive
// only. It handles one datagram (up to 1536 bytes; longer ones are cut) at a
// time and carries it out on the remote control. Log lines carry the target
// "osc".

#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "control/remote_control.hpp"
#include "util/result.hpp"
#include "util/unique_fd.hpp"

namespace glowmere::control {

inline constexpr std::size_t kOscReceiveBufferSize = 1536;

class OscServer {
public:
    // The bound port, or why nothing bound; called on the server's thread.
    using Settled = std::function<void(const util::Result<std::uint16_t>&)>;

    // Starts the thread, which binds "<bind>:<port>" (every resolved address
    // in turn; a host name is resolved there, not on the caller's thread) and
    // logs "OSC control server listening on <addr>", or "OSC control server
    // failed to bind <addr>: <e>" and ends; either way it then tells `settled`.
    static std::unique_ptr<OscServer> start(std::shared_ptr<RemoteControl> control, std::string bind,
                                            std::uint16_t port, Settled settled = {});

    ~OscServer();  // stops and joins
    OscServer(const OscServer&) = delete;
    OscServer& operator=(const OscServer&) = delete;

    // Waits until the thread has bound or given up: the bound port, or none.
    std::optional<std::uint16_t> wait_until_bound();

    // Ends the receive loop and joins the thread. Safe to call twice.
    void stop();

private:
    OscServer() = default;
    void run(std::shared_ptr<RemoteControl> control);

    util::UniqueFd socket_;
    util::UniqueFd wake_;  // eventfd: stop() writes, the loop wakes up
    std::shared_future<std::optional<std::uint16_t>> bound_;
    std::thread thread_;
};

}  // namespace glowmere::control
