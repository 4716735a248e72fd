#pragma once

// The Art-Net or sACN universes of the output plan as packets kept from one
// configuration to the next: each header is written once, a frame fills in
// only the channel data and the sequence byte. A frame's packets go to the
// kernel in batches, one system call per run of packets on the same socket,
// and for large plans the mapping (and, larger still, the sending of whole
// universes) is spread over the worker pool. Each universe has one packet
// per frame and all of them are out before send_frame returns, so every
// universe keeps its packet order and sequence numbers.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/output/fixture_mapper.hpp"
#include "engine/output/output_config.hpp"
#include "platform/worker_pool.hpp"
#include "protocol/artnet_sender.hpp"
#include "protocol/datagram_socket.hpp"
#include "protocol/sacn_sender.hpp"
#include "protocol/send_status.hpp"

namespace glowmere::engine {

// Where the pool takes over the mapping (BM_UniverseSending in
// bench/output_bench.cpp): waking the workers costs the frame a few hundred
// microseconds on a busy machine, more than mapping 128 universes; from
// about 500 on the calling thread's share halves and the frame takes no longer.
inline constexpr std::size_t kParallelMapUniverses = 512;
// Sending from several threads at once was slower than one thread's batches
// in every measurement so far (the packets of one frame meet in the same
// kernel queues), so by default it stays on the calling thread.
inline constexpr std::size_t kParallelSendUniverses = static_cast<std::size_t>(-1);

struct UniverseSendingOptions {
    platform::WorkerPool* pool = nullptr;  // null: the shared pool
    std::size_t parallel_map_from = kParallelMapUniverses;
    std::size_t parallel_send_from = kParallelSendUniverses;
};

class UniversePackets {
public:
    enum class Kind : std::uint8_t { ArtNet, Sacn };

    // One universe route with the sender found for its target (null: none).
    struct Route {
        const OutputUniverse* plan = nullptr;
        protocol::ArtNetSender* artnet = nullptr;  // Kind::ArtNet
        protocol::SacnSender* sacn = nullptr;      // Kind::Sacn
    };

    UniversePackets(Kind kind, UniverseSendingOptions options = {});

    // Takes the routes of a new configuration and writes their headers; the
    // senders must be ready (their universes prepared). Allocates.
    void configure(std::span<const Route> routes);

    // Maps every route's universe from `pixels`, sends the packets of the
    // routes that have a sender, settles each outcome with its sender and,
    // when `log_failures`, logs every failure in route order. Allocation-free.
    void send_frame(std::span<const LinRgba> pixels, bool log_failures);

    std::size_t size() const { return routes_.size(); }
    // Route i's channel data of the last frame (sent or not).
    std::span<const std::uint8_t, kDmxUniverseSize> data(std::size_t i) const {
        return std::span<const std::uint8_t, kDmxUniverseSize>(packets_.data() + i * stride_ + data_offset_,
                                                               kDmxUniverseSize);
    }
    // True when two routes share a sender and a universe: their sequence
    // numbers depend on each other's outcome, so that plan goes one packet at
    // a time, in order.
    bool one_at_a_time() const { return one_at_a_time_; }

private:
    struct RouteState {
        const OutputUniverse* plan = nullptr;
        protocol::ArtNetSender* artnet = nullptr;
        protocol::SacnSender* sacn = nullptr;
        protocol::DatagramSocket* socket = nullptr;  // null: nothing is sent
        bool buildable = true;  // false: an Art-Net universe above 32767
    };

    std::span<std::uint8_t> packet(std::size_t i) { return {packets_.data() + i * stride_, stride_}; }
    std::span<std::uint8_t, kDmxUniverseSize> data_of(std::size_t i) {
        return std::span<std::uint8_t, kDmxUniverseSize>(packets_.data() + i * stride_ + data_offset_,
                                                         kDmxUniverseSize);
    }
    platform::WorkerPool& pool() const;
    std::size_t pool_tasks(std::size_t items, std::size_t from) const;
    // Calls range(begin, end) over [0, items): once on the calling thread, or
    // in even parts on the pool from `from` items on (pool_tasks).
    template <class Range>
    void split(std::size_t items, std::size_t from, const Range& range) const;

    void fill(std::span<const LinRgba> pixels);
    void fill_range(std::span<const LinRgba> pixels, std::size_t begin, std::size_t end);
    void stage();
    void send_staged();
    void send_range(std::size_t begin, std::size_t end);
    void settle();
    void send_one_at_a_time();
    void log_failed_routes() const;

    Kind kind_;
    UniverseSendingOptions options_;
    std::size_t stride_;
    std::size_t data_offset_;
    std::size_t sequence_offset_;
    bool one_at_a_time_ = false;

    std::vector<RouteState> routes_;
    std::vector<std::uint8_t> packets_;  // one packet per route, stride_ apart
    std::vector<std::uint8_t> sequences_;  // the sequence each packet carries this frame
    std::vector<protocol::SendStatus> statuses_;
    // This frame's packets in route order, and the route of each.
    std::vector<protocol::OutgoingDatagram> outgoing_;
    std::vector<std::size_t> outgoing_route_;
};

}  // namespace glowmere::engine
