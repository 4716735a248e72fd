// Remote-control throughput with the render loop running at 60 fps (a
// built-in effect on its default 60 LEDs), through the real operations:
//  - REST requests per second on kept-alive connections (1 and 16 clients)
//    for GET /api/status (each waits for the render loop's next frame) and
//    POST /api/brightness (handed to the render loop beside its queue, so it
//    never meets a full queue; a 400 would be counted in `queue_full_share`);
//  - OSC messages per second: decoding and dispatch on their own, and
//    datagrams through the OSC server thread over loopback.

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>

#include "control/osc_dispatch.hpp"
#include "control/osc_server.hpp"
#include "control/rest_routes.hpp"
#include "control/rest_server.hpp"
#include "control/services_remote_control.hpp"
#include "effects/builtin/register_builtin_effects.hpp"
#include "engine/render_loop.hpp"
#include "operations/effect_operations.hpp"
#include "operations/slot_counter.hpp"
#include "platform/task_pool.hpp"
#include "protocol/osc_packet.hpp"
#include "support/http_client.hpp"

using namespace glowmere;
namespace asio = boost::asio;
using namespace std::string_literals;

namespace {

class NullShell final : public platform::Shell {
public:
    void emit_event(std::string_view, std::string) override {}
    bool send_channel(platform::ChannelId, std::span<const std::uint8_t>) override { return true; }
};

// Counts the actions the OSC server carried out, passing them on.
class CountingRemote final : public control::RemoteControl {
public:
    explicit CountingRemote(std::shared_ptr<control::RemoteControl> inner) : inner_(std::move(inner)) {}
    std::atomic<std::uint64_t> handled{0};
    util::Result<float> apply_master_brightness(float value) override {
        auto result = inner_->apply_master_brightness(value);
        handled.fetch_add(1, std::memory_order_release);
        return result;
    }
    float read_master_brightness() override { return inner_->read_master_brightness(); }
    util::Status send_play() override { return inner_->send_play(); }
    util::Status send_pause() override { return inner_->send_pause(); }
    util::Status send_stop() override { return inner_->send_stop(); }
    util::Status send_set_position(std::uint64_t ms) override { return inner_->send_set_position(ms); }
    util::Result<std::string> trigger_cue(std::string_view id) override { return inner_->trigger_cue(id); }
    std::vector<control::CueSummary> list_cues() override { return inner_->list_cues(); }
    std::optional<control::CueSummary> active_cue() override { return inner_->active_cue(); }
    asio::awaitable<util::Result<control::PlaybackStatus>> playback_status() override {
        return inner_->playback_status();
    }

private:
    std::shared_ptr<control::RemoteControl> inner_;
};

// The running program's remote-control side, made once for all benchmarks.
struct Show {
    Show() {
        auto loop = engine::start_render_loop(engine::RenderLoopOptions{shell, nullptr, nullptr, nullptr});
        if (!loop) std::abort();
        render_thread = std::move(loop->thread);
        effects::EffectRegistry registry;
        effects::register_builtin_effects(registry);
        operations::ServicesInit init;
        init.render = operations::RenderLink(loop->sender);
        init.effect_registry = std::move(registry);
        init.events = shell;  // the control actions announce what they do, as in the program
        services = operations::make_services(std::move(init));
        if (!operations::start_builtin_effect(*services, "regenbogen", std::nullopt, "slot-",
                                              operations::StartAnnouncement::Effect))
            std::abort();
        remote = std::make_shared<control::ServicesRemoteControl>(services);
        auto handler = control::make_rest_handler(remote, services->control_config);
        rest = asio::co_spawn(
                   pool.executor(),
                   control::RestServer::start(pool.executor(), handler, services->control_config, "127.0.0.1", 0),
                   asio::use_future)
                   .get();
        counting = std::make_shared<CountingRemote>(remote);
        osc = control::OscServer::start(counting, "127.0.0.1", 0);
        osc_port = osc->wait_until_bound().value_or(0);
    }
    ~Show() {
        osc->stop();
        rest->stop();
        (void)services->render.send_now(engine::RenderCommand{engine::Shutdown{}});
        render_thread.join();
    }
    static Show& get() {
        static Show show;
        return show;
    }

    std::shared_ptr<NullShell> shell = std::make_shared<NullShell>();
    std::thread render_thread;
    std::shared_ptr<operations::Services> services;
    std::shared_ptr<control::ServicesRemoteControl> remote;
    platform::TaskPool pool{2};
    std::shared_ptr<control::RestServer> rest;
    std::shared_ptr<CountingRemote> counting;
    std::unique_ptr<control::OscServer> osc;
    std::uint16_t osc_port = 0;
};

void rest_requests(benchmark::State& state, const char* method, const char* target) {
    Show& show = Show::get();
    testing::RawHttpClient client(show.rest->port());
    std::int64_t full = 0;
    for (auto _ : state) {
        client.send_request(method, target);
        auto answer = client.read_answer();
        if (!answer || (answer->status != 200 && answer->status != 400)) {
            state.SkipWithError("request failed");
            break;
        }
        if (answer->status == 400) ++full;
    }
    state.SetItemsProcessed(state.iterations());
    // The share of answers that were 400 because the render queue was full.
    state.counters["queue_full_share"] = benchmark::Counter(
        state.iterations() ? static_cast<double>(full) / static_cast<double>(state.iterations()) : 0.0,
        benchmark::Counter::kAvgThreads);
}

void BM_RestStatus(benchmark::State& state) { rest_requests(state, "GET", "/api/status"); }
void BM_RestSetBrightness(benchmark::State& state) { rest_requests(state, "POST", "/api/brightness?value=0.5"); }
BENCHMARK(BM_RestStatus)->Threads(1)->Threads(16)->UseRealTime()->MinTime(2.0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RestSetBrightness)->Threads(1)->Threads(16)->UseRealTime()->MinTime(2.0)->Unit(benchmark::kMicrosecond);

const std::string kBrightnessMessage = "/glowmere/brightness\0\0\0\0,f\0\0\x3F\x00\x00\x00"s;

// Decoding and dispatch alone, into the real control action.
void BM_OscDecodeAndDispatch(benchmark::State& state) {
    Show& show = Show::get();
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(kBrightnessMessage.data()),
                                              kBrightnessMessage.size());
    for (auto _ : state) {
        auto packet = protocol::decode_osc_packet(bytes);
        control::dispatch_osc_packet(*show.remote, *packet);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OscDecodeAndDispatch)->MinTime(2.0);

// Datagrams in windows of 32, each window handled before the next goes out,
// so the socket's receive buffer never overflows.
void BM_OscServerLoopback(benchmark::State& state) {
    Show& show = Show::get();
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(show.osc_port);
    constexpr int kWindow = 32;
    std::uint64_t sent = show.counting->handled.load();
    const std::uint64_t first = sent;
    for (auto _ : state) {
        for (int i = 0; i < kWindow; ++i)
            ::sendto(fd, kBrightnessMessage.data(), kBrightnessMessage.size(), 0, reinterpret_cast<sockaddr*>(&to),
                     sizeof to);
        sent += kWindow;
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (show.counting->handled.load(std::memory_order_acquire) < sent) {
            if (std::chrono::steady_clock::now() > give_up) {
                state.SkipWithError("datagrams lost");
                break;
            }
            std::this_thread::yield();
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(sent - first));
    ::close(fd);
}
BENCHMARK(BM_OscServerLoopback)->UseRealTime()->MinTime(2.0)->Unit(benchmark::kMicrosecond);

}  // namespace
