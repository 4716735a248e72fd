#pragma once

// Shared pieces of the discovery tests: running a task to its end on a pool,
// Art-Net packets written down by hand and a fake interface list.

#include <future>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include "platform/network_interfaces.hpp"
#include "platform/task_pool.hpp"

namespace glowmere::discovery::testing {

using Bytes = std::vector<std::uint8_t>;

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

inline Bytes artnet_header(std::uint8_t op_low, std::uint8_t op_high, std::size_t size) {
    Bytes d(size, 0);
    const Bytes id{'A', 'r', 't', '-', 'N', 'e', 't', 0};
    for (std::size_t i = 0; i < id.size() && i < size; ++i) d[i] = id[i];
    if (size > 9) {
        d[8] = op_low;
        d[9] = op_high;
    }
    return d;
}

// An ArtPoll as a controller sends it: OpPoll, protocol 14, Flags 0, DpHigh.
inline Bytes poll_bytes() {
    Bytes d = artnet_header(0x00, 0x20, 14);
    d[11] = 14;
    d[13] = 0x80;
    return d;
}

struct FakeReply {
    std::array<std::uint8_t, 4> ip{};
    std::string short_name;
    std::uint16_t num_ports = 0;
    std::array<std::uint8_t, 4> port_types{};
    std::array<std::uint8_t, 4> sw_in{};
    std::array<std::uint8_t, 4> sw_out{};
    std::array<std::uint8_t, 6> mac{};
};

// An ArtPollReply of a node, laid out at the Art-Net 4 offsets.
inline Bytes reply_bytes(const FakeReply& r, std::size_t size = 239) {
    Bytes d = artnet_header(0x00, 0x21, size);
    for (int i = 0; i < 4; ++i) d[10 + i] = r.ip[i];
    d[14] = 0x36;  // port 6454, low byte first
    d[15] = 0x19;
    d[16] = 2;  // VersInfoH
    d[17] = 5;  // VersInfoL
    for (std::size_t i = 0; i < r.short_name.size() && i < 17; ++i)
        d[26 + i] = static_cast<std::uint8_t>(r.short_name[i]);
    d[172] = static_cast<std::uint8_t>(r.num_ports >> 8);
    d[173] = static_cast<std::uint8_t>(r.num_ports & 0xFF);
    for (int i = 0; i < 4; ++i) {
        d[174 + i] = r.port_types[i];
        d[186 + i] = r.sw_in[i];
        d[190 + i] = r.sw_out[i];
    }
    for (int i = 0; i < 6; ++i) d[201 + i] = r.mac[i];
    return d;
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
