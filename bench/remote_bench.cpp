// Remote-control throughput:
//  - REST requests per second on one kept-alive connection for GET
//    /api/status and POST /api/brightness, through the real HTTP server and
//    routes on the async task pool;
//  - OSC messages per second: decoding plus dispatch alone, and datagrams
//    through the OSC server thread over loopback.
// The actions behind them are a stand-in that answers at once, so the
// figures are the front doors' own cost.

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>

#include "control/osc_dispatch.hpp"
#include "control/osc_server.hpp"
#include "control/rest_routes.hpp"
#include "platform/http/server.hpp"
#include "platform/task_pool.hpp"
#include "protocol/osc_packet.hpp"
#include "support/http_client.hpp"

using namespace glowmere;
namespace asio = boost::asio;
using namespace std::string_literals;

namespace {

class CountingControl final : public control::RemoteControl {
public:
    std::atomic<std::uint64_t> handled{0};
    util::Result<float> apply_master_brightness(float value) override {
        handled.fetch_add(1, std::memory_order_relaxed);
        return value;
    }
    float read_master_brightness() override { return 0.5f; }
    util::Status send_play() override { return count(); }
    util::Status send_pause() override { return count(); }
    util::Status send_stop() override { return count(); }
    util::Status send_set_position(std::uint64_t) override { return count(); }
    util::Result<std::string> trigger_cue(std::string_view id) override {
        handled.fetch_add(1, std::memory_order_relaxed);
        return std::string(id);
    }
    std::vector<control::CueSummary> list_cues() override { return {}; }
    std::optional<control::CueSummary> active_cue() override { return control::CueSummary{"1", "Intro", "look"}; }
    asio::awaitable<util::Result<control::PlaybackStatus>> playback_status() override {
        control::PlaybackStatus status;
        status.has_sequence = true;
        status.duration_ms = 60000;
        status.position_ms = 1234;
        status.state = "Running";
        status.active_segment_ids = {"a", "b"};
        co_return status;
    }

private:
    util::Status count() {
        handled.fetch_add(1, std::memory_order_relaxed);
        return util::Ok();
    }
};

asio::awaitable<std::shared_ptr<platform::http::Server>> bind_local(asio::any_io_executor ex,
                                                                    platform::http::Handler handler) {
    auto bound = co_await platform::http::Server::bind(ex, "127.0.0.1:0", std::move(handler));
    co_return bound ? *bound : nullptr;
}
asio::awaitable<void> serve(std::shared_ptr<platform::http::Server> server) { co_await server->serve(); }

void rest_requests(benchmark::State& state, const char* method, const char* target) {
    auto control = std::make_shared<CountingControl>();
    platform::TaskPool pool(2);
    auto handler = control::make_rest_handler(control, project::new_shared_control_config({}));
    auto server = asio::co_spawn(pool.executor(), bind_local(pool.executor(), handler), asio::use_future).get();
    auto served = asio::co_spawn(pool.executor(), serve(server), asio::use_future);
    {
        testing::RawHttpClient client(server->local_endpoint().port());
        for (auto _ : state) {
            client.send_request(method, target);
            auto answer = client.read_answer();
            if (!answer || answer->status != 200) {
                state.SkipWithError("request failed");
                break;
            }
            benchmark::DoNotOptimize(answer->body.data());
        }
    }
    state.SetItemsProcessed(state.iterations());
    server->stop();
    served.get();
}

void BM_RestStatus(benchmark::State& state) { rest_requests(state, "GET", "/api/status"); }
void BM_RestSetBrightness(benchmark::State& state) { rest_requests(state, "POST", "/api/brightness?value=0.5"); }
BENCHMARK(BM_RestStatus)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RestSetBrightness)->UseRealTime()->Unit(benchmark::kMicrosecond);

const std::string kBrightnessMessage = "/glowmere/brightness\0\0\0\0,f\0\0\x3F\x00\x00\x00"s;

void BM_OscDecodeAndDispatch(benchmark::State& state) {
    CountingControl control;
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(kBrightnessMessage.data()),
                                              kBrightnessMessage.size());
    for (auto _ : state) {
        auto packet = protocol::decode_osc_packet(bytes);
        control::dispatch_osc_packet(control, *packet);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OscDecodeAndDispatch);

// Datagrams in windows of 32, each window handled before the next goes out,
// so the socket's receive buffer never overflows.
void BM_OscServerLoopback(benchmark::State& state) {
    auto control = std::make_shared<CountingControl>();
    auto server = control::OscServer::start(control, "127.0.0.1", 0);
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(server->wait_until_bound().value_or(0));
    constexpr int kWindow = 32;
    std::uint64_t sent = 0;
    for (auto _ : state) {
        for (int i = 0; i < kWindow; ++i)
            ::sendto(fd, kBrightnessMessage.data(), kBrightnessMessage.size(), 0, reinterpret_cast<sockaddr*>(&to),
                     sizeof to);
        sent += kWindow;
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (control->handled.load(std::memory_order_relaxed) < sent) {
            if (std::chrono::steady_clock::now() > give_up) {
                state.SkipWithError("datagrams lost");
                break;
            }
            std::this_thread::yield();
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(sent));
    ::close(fd);
    server->stop();
}
BENCHMARK(BM_OscServerLoopback)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
