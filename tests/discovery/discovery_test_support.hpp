#pragma once

// Shared pieces of the discovery tests: running a task to its end on a pool
// and a fake interface list (the packets come from support/discovery_fakes).

#include <future>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include "platform/network_interfaces.hpp"
#include "support/discovery_fakes.hpp"
#include "platform/task_pool.hpp"

namespace glowmere::discovery::testing {

using test::artnet_header;
using test::Bytes;
using test::FakeReply;
using test::poll_bytes;
using test::reply_bytes;

// Runs the task on the pool and waits for its result.
template <class T>
T run_on(platform::TaskPool& pool, boost::asio::awaitable<T> task) {
    std::promise<T> done;
    boost::asio::co_spawn(
        pool.executor(),
        [&]() -> boost::asio::awaitable<void> {
            auto running = std::move(task);
            done.set_value(co_await std::move(running));
        },
        boost::asio::detached);
    return done.get_future().get();
}

inline platform::InterfaceAddress v4_interface(std::string name, std::uint32_t address, std::uint32_t mask,
                                               std::optional<std::uint32_t> broadcast = std::nullopt) {
    platform::InterfaceAddress a;
    a.name = std::move(name);
    a.family = platform::InterfaceAddress::Family::IPv4;
    a.address = address;
    a.netmask = mask;
    a.broadcast = broadcast;
    return a;
}

inline platform::InterfaceLister fixed_interfaces(std::vector<platform::InterfaceAddress> list) {
    return [list] { return util::Result<std::vector<platform::InterfaceAddress>>(list); };
}

}  // namespace glowmere::discovery::testing
