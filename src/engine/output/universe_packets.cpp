/*
 * Sends a frame of Art-Net or sACN universes from packets built once at configuration. configure
 * writes each packet's header and notes its sender and socket; a frame then changes just the
 * channel data and the sequence byte. Normally send_frame fills all packets, stages the sendable
 * ones, sends them in batches per socket and settles the results with the senders. If one sender
 * has the same universe twice, the packets go out singly through the sender instead. Statuses are
 * kept by route index, so failures can be logged in route order.
 */
#include "engine/output/universe_packets.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "protocol/artnet_packet.hpp"
#include "protocol/sacn_packet.hpp"
#include "util/log.hpp"

namespace glowmere::engine {
namespace {

// Fewer universes than this per task and the hand-over costs more than the work.
constexpr std::size_t kMinUniversesPerTask = 16;

// Placeholder channel data for building packets in configure; fill overwrites it before the first
// send.
constexpr std::array<std::uint8_t, kDmxUniverseSize> kNoData{};

}  // namespace

// One object handles one protocol. The stride and the two offsets capture the difference in packet
// layout, so filling and sequence stamping need no branch on the kind.
UniversePackets::UniversePackets(Kind kind, UniverseSendingOptions options)
    : kind_(kind),
      options_(options),
      stride_(kind == Kind::ArtNet ? protocol::kArtDmxPacketSize : protocol::kSacnPacketSize),
      data_offset_(kind == Kind::ArtNet ? protocol::kArtDmxHeaderSize : protocol::kSacnDataOffset),
      sequence_offset_(kind == Kind::ArtNet ? protocol::kArtDmxSequenceOffset : protocol::kSacnSequenceOffset) {}

platform::WorkerPool& UniversePackets::pool() const {
    // The shared pool starts on first use: small plans never start it.
    return options_.pool ? *options_.pool : platform::WorkerPool::shared();
}

// Call again whenever plans or senders change: the plan, sender and socket pointers taken here are
// used in every later frame and must outlive it.
void UniversePackets::configure(std::span<const Route> routes) {
    const std::size_t n = routes.size();
    routes_.assign(n, RouteState{});
    packets_.assign(n * stride_, 0);
    sequences_.assign(n, 0);
    statuses_.assign(n, protocol::SendStatus{});
    outgoing_.clear();
    outgoing_.reserve(n);
    outgoing_route_.clear();
    outgoing_route_.reserve(n);

    std::vector<std::pair<const void*, std::uint16_t>> keys;
    keys.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const Route& route = routes[i];
        RouteState& state = routes_[i];
        state.plan = route.plan;
        const std::uint16_t universe = route.plan->universe;
        // A route whose sender is null, or belongs to the other kind, gets no socket. Its channel
        // data is still filled each frame, but it is not sent and reports no failure.
        if (kind_ == Kind::ArtNet && route.artnet) {
            state.artnet = route.artnet;
            state.socket = &route.artnet->socket();
            const auto out = std::span<std::uint8_t, protocol::kArtDmxPacketSize>(packet(i).data(), stride_);
            // Whether the universe number fits an ArtDmx packet is settled once here; stage turns
            // a false into InvalidUniverse in each frame.
            state.buildable = static_cast<bool>(protocol::write_artdmx_packet(universe, 0, kNoData, out));
            keys.emplace_back(route.artnet, universe);
        } else if (kind_ == Kind::Sacn && route.sacn) {
            state.sacn = route.sacn;
            state.socket = route.sacn->socket().get();
            const auto out = std::span<std::uint8_t, protocol::kSacnPacketSize>(packet(i).data(), stride_);
            protocol::write_sacn_packet(route.sacn->cid(), route.sacn->source_name(), route.plan->priority, 0,
                                        universe, kNoData, out);
            keys.emplace_back(route.sacn, universe);
        }
    }
    // Sorting brings equal sender and universe pairs together: (A,1), (A,2), (A,1) becomes (A,1),
    // (A,1), (A,2), and the neighbours match. Universe 1 on two different senders is no duplicate.
    // Batching relies on a universe occurring once per sender, since threads could otherwise
    // reorder its packets.
    std::sort(keys.begin(), keys.end());
    one_at_a_time_ = std::adjacent_find(keys.begin(), keys.end()) != keys.end();
}

std::size_t UniversePackets::pool_tasks(std::size_t items, std::size_t from) const {
    // Returns before pool() is touched, so a small job does not start the shared pool. The second
    // test guarantees at least two tasks' worth of items below.
    if (items < from || items < 2 * kMinUniversesPerTask) return 1;
    // The extra one is the calling thread's share. With 3 workers, 100 items give min(4, 6) = 4
    // tasks, and 40 items give min(4, 2) = 2.
    return std::min(pool().worker_count() + 1, items / kMinUniversesPerTask);
}

template <class Range>
void UniversePackets::split(std::size_t items, std::size_t from, const Range& range) const {
    const std::size_t tasks = pool_tasks(items, from);
    if (tasks <= 1) return range(std::size_t{0}, items);
    // Lives on this stack frame, so run must not return before its last task has finished.
    struct Context {
        const Range* range;
        std::size_t items, tasks;
    } context{&range, items, tasks};
    pool().run(tasks, [](void* c, std::size_t k) {
        // Each task's end is the next one's begin, so the ranges cover all items without overlap:
        // 100 items in 3 tasks give 0-33, 33-66 and 66-100.
        const auto& ctx = *static_cast<const Context*>(c);
        (*ctx.range)(k * ctx.items / ctx.tasks, (k + 1) * ctx.items / ctx.tasks);
    }, &context);
}

void UniversePackets::send_frame(std::span<const LinRgba> pixels, bool log_failures) {
    fill(pixels);
    if (one_at_a_time_) {
        send_one_at_a_time();
    } else {
        stage();
        send_staged();
        settle();
    }
    if (log_failures) log_failed_routes();
}

void UniversePackets::fill(std::span<const LinRgba> pixels) {
    split(routes_.size(), options_.parallel_map_from,
          [this, pixels](std::size_t begin, std::size_t end) { fill_range(pixels, begin, end); });
}

// Touches only the packets in its own range, which is what lets several threads run it at once.
void UniversePackets::fill_range(std::span<const LinRgba> pixels, std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
        const auto universe = data_of(i);
        std::fill(universe.begin(), universe.end(), std::uint8_t{0});
        map_fixtures_to_dmx(routes_[i].plan->slices, pixels, universe);
    }
}

// On the calling thread, in route order: everything that reads or changes a
// sender happens here or in settle, never while packets are in flight.
void UniversePackets::stage() {
    outgoing_.clear();
    outgoing_route_.clear();
    for (std::size_t i = 0; i < routes_.size(); ++i) {
        // Cleared before any skip, so a failure from the previous frame does not linger on a route
        // that is not sent now.
        statuses_[i] = {};
        const RouteState& route = routes_[i];
        if (!route.socket) continue;
        const std::uint16_t universe = route.plan->universe;
        const sockaddr_in* to = nullptr;
        std::uint8_t sequence = 0;
        if (route.artnet) {
            if (!route.buildable) {
                statuses_[i] = {protocol::SendFailure::InvalidUniverse, 0};
                continue;
            }
            route.artnet->begin_frame();
            const auto destination = route.artnet->destination();
            if (!destination) {
                statuses_[i] = {protocol::SendFailure::Unresolved, 0};
                continue;
            }
            to = *destination;
            // Drawn only once the destination is known, so a frame that cannot be sent uses up no
            // sequence number.
            sequence = route.artnet->next_sequence(universe);
        } else {
            route.sacn->begin_frame();
            to = route.sacn->destination();
            if (!to) {
                statuses_[i] = {protocol::SendFailure::Unresolved, 0};
                continue;
            }
            sequence = route.sacn->next_sequence(universe);
        }
        const auto bytes = packet(i);
        bytes[sequence_offset_] = sequence;
        sequences_[i] = sequence;
        outgoing_.push_back({bytes, to, 0});
        // Skipped routes make the two indexes differ: if route 1 of 0, 1, 2 is unresolved,
        // outgoing_route_ is {0, 2} and datagram 1 belongs to route 2.
        outgoing_route_.push_back(i);
    }
}

void UniversePackets::send_staged() {
    split(outgoing_.size(), options_.parallel_send_from,
          [this](std::size_t begin, std::size_t end) { send_range(begin, end); });
}

// Each run of packets on one socket is one batch; a universe appears once per
// frame, so splitting the runs between threads keeps every universe's order.
void UniversePackets::send_range(std::size_t begin, std::size_t end) {
    // The range indexes outgoing_, not routes_. Sockets A, A, B, A make three batches, because
    // only neighbours are joined.
    while (begin < end) {
        protocol::DatagramSocket* socket = routes_[outgoing_route_[begin]].socket;
        std::size_t next = begin + 1;
        while (next < end && routes_[outgoing_route_[next]].socket == socket) ++next;
        socket->send_many(std::span(outgoing_).subspan(begin, next - begin));
        begin = next;
    }
}

// Runs after all sends have returned and hands each sender the outcome with the sequence number it
// gave out. Failures recorded by stage stay, since those routes have no entry in outgoing_.
void UniversePackets::settle() {
    for (std::size_t k = 0; k < outgoing_.size(); ++k) {
        const std::size_t i = outgoing_route_[k];
        const int error = outgoing_[k].error;
        const protocol::SendStatus status =
            error == 0 ? protocol::SendStatus{} : protocol::SendStatus{protocol::SendFailure::Socket, error};
        statuses_[i] = status;
        const RouteState& route = routes_[i];
        if (route.artnet) route.artnet->settle(route.plan->universe, sequences_[i], status);
        else route.sacn->settle(route.plan->universe, sequences_[i], status);
    }
}

// Each send completes before the next starts, so duplicate universes leave in route order. The
// sender receives just the channel data here; the prepared headers go unused.
void UniversePackets::send_one_at_a_time() {
    for (std::size_t i = 0; i < routes_.size(); ++i) {
        const RouteState& route = routes_[i];
        statuses_[i] = {};
        if (route.artnet) statuses_[i] = route.artnet->send_universe(route.plan->universe, data_of(i));
        else if (route.sacn)
            statuses_[i] = route.sacn->send_universe(route.plan->universe, route.plan->priority, data_of(i));
    }
}

// Sees the latest frame only: a failure in a frame that did not log is overwritten by the next
// one.
void UniversePackets::log_failed_routes() const {
    for (std::size_t i = 0; i < routes_.size(); ++i) {
        const protocol::SendStatus& status = statuses_[i];
        if (status) continue;
        const RouteState& route = routes_[i];
        const OutputUniverse& plan = *route.plan;
        if (route.artnet)
            log::error("render_loop", "ArtNet send to {} universe {} failed: {}", plan.target, plan.universe,
                       route.artnet->error_text(status, plan.universe));
        else if (route.sacn)
            log::error("render_loop", "sACN send to {} universe {} failed: {}", plan.target, plan.universe,
                       route.sacn->error_text(status));
    }
}

}  // namespace glowmere::engine
