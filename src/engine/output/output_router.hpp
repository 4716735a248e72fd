#pragma once

// The render thread's outputs: one list of routes in output order (Art-Net
// universes, then TPM2.net outputs, then sACN universes), the pool of
// senders that serve them (kept across configurations while their target
// and, where it matters, the interface stay), and the per-frame output step:
// the mapping fills each route's bytes in its sender's staged packet, then
// the senders send. Nothing here names a protocol: the route types do.

#include <cstddef>
#include <cstdint>
#include <array>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/output/fixture_mapper.hpp"
#include "engine/output/output_config.hpp"
#include "engine/output/output_route.hpp"
#include "engine/output/sender_pool.hpp"
#include "platform/clock.hpp"
#include "platform/worker_pool.hpp"
#include "protocol/output_protocol.hpp"
#include "protocol/send_batch.hpp"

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

// What the DMX monitor takes from the selected route during the output step.
struct DmxMonitorTake {
    bool taken = false;
    std::uint16_t number = 0;  // the universe; 0 for a TPM2.net output
    std::string_view target;   // valid until the next apply_config
    DmxUniverse data{};        // TPM2.net: the first 512 payload bytes, zero padded
};

class OutputRouter {
public:
    // Senders re-resolve their targets on `clock`'s time; `sending` says
    // when the routes are mapped and sent over the worker pool.
    explicit OutputRouter(std::shared_ptr<platform::Clock> clock = std::make_shared<platform::SystemClock>(),
                          UniverseSendingOptions sending = {});
    ~OutputRouter();
    OutputRouter(const OutputRouter&) = delete;
    OutputRouter& operator=(const OutputRouter&) = delete;

    // Applies the senders part of ApplyDeviceConfig: keeps, removes and
    // creates senders, takes the routes and the network interface, and
    // stages every route's packet with its sender. The caller takes
    // `canvas_layout` and `led_count` out of the payload first; they are
    // ignored here. Logs as the render loop.
    void apply_config(OutputConfig config);

    // The per-frame output step over the routes in order. `pixels` is the
    // frame after master brightness. When `monitor` is given, the route whose
    // index equals `monitor_index` is copied into it. Allocation-free once
    // warm; a route's failures are logged only in frames whose counter is a
    // multiple of its type's kLogFailuresEvery.
    void send_frame(std::span<const LinRgba> pixels, std::uint64_t frame_counter,
                    std::optional<std::size_t> monitor_index = std::nullopt, DmxMonitorTake* monitor = nullptr);

    std::size_t route_count() const { return routes_.size(); }
    // The routes of one protocol, or of one route type (ArtNetRoute, ...).
    std::size_t route_count(OutputProtocol protocol) const {
        return route_counts_[protocol::output_protocol_index(protocol)];
    }
    template <class Route>
    std::size_t route_count() const {
        return route_count(Route::kProtocol);
    }
    const std::optional<std::string>& network_interface() const { return network_interface_; }

    // The sender of a route type under a target key, or null (for inspection).
    template <class Route>
    const typename Route::Sender* sender(std::string_view target) const {
        return pool_.find<typename Route::Sender>(Route::kProtocol, target);
    }
    std::size_t sender_count() const { return pool_.size(); }

private:
    void reconcile_senders(bool interface_changed);
    void build_routes();
    void stage_routes();
    void map_routes(std::span<const LinRgba> pixels, std::size_t begin, std::size_t end);
    void log_failures(std::uint64_t frame_counter) const;

    std::shared_ptr<platform::Clock> clock_;
    UniverseSendingOptions sending_;
    std::vector<PlannedOutput> outputs_;
    std::optional<std::string> network_interface_;

    std::vector<OutputRoute> routes_;                                         // in output order
    std::array<std::size_t, protocol::kOutputProtocolCount> route_counts_{};  // by protocol
    SenderPool pool_;
    // Every sender of the pool, in the order of its first route.
    std::vector<protocol::StagedSender*> senders_;
    protocol::SendBatch batch_;
};

}  // namespace glowmere::engine
