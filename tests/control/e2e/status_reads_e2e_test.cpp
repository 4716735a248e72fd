// Status reads through the real program's REST server: a read that starts
// after an accepted control request sees its effect while many other
// clients read at the same time, and clients looping reads on more kept-open
// connections than the server has places neither crowd out the operator's
// commands on the bridge nor keep a new REST client out.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <atomic>
#include <iostream>
#include <memory>
#include <thread>
#include <vector>

#include "commands/e2e/e2e_support.hpp"
#include "control/e2e/control_e2e_support.hpp"
#include "support/show_fixtures.hpp"
#include "support/http_client.hpp"

using namespace glowmere::test;
using glowmere::testing::HttpAnswer;
using glowmere::testing::RawHttpClient;
using json = nlohmann::json;

namespace {

std::unique_ptr<BridgeProcess> start_with_rest(const RemoteSettings& settings) {
    auto process = std::make_unique<BridgeProcess>(settings.options());
    EXPECT_TRUE(log_shows(*process, "REST control API started"));
    return process;
}

// Clients that loop GET /api/status on kept-open connections, `per_thread`
// at a time on each thread (all asked, then all read), and open a new
// connection whenever the server closes one.
class StatusReaders {
public:
    StatusReaders(std::uint16_t port, int threads, int per_thread) {
        for (int t = 0; t < threads; ++t) threads_.emplace_back([this, port, per_thread] { loop(port, per_thread); });
    }
    ~StatusReaders() { stop(); }
    void stop() {
        stopping_ = true;
        for (auto& t : threads_)
            if (t.joinable()) t.join();
    }
    std::uint64_t answered() const { return answered_; }
    std::uint64_t reopened() const { return reopened_; }

private:
    void loop(std::uint16_t port, int per_thread) {
        std::vector<std::unique_ptr<RawHttpClient>> clients(static_cast<std::size_t>(per_thread));
        while (!stopping_) {
            for (auto& client : clients) {
                try {
                    if (!client) client = std::make_unique<RawHttpClient>(port);
                    client->send_request("GET", "/api/status");
                } catch (const std::runtime_error&) {
                    client.reset();
                    ++reopened_;
                }
            }
            for (auto& client : clients) {
                if (!client) continue;
                const auto answer = client->read_answer(false, 10000);
                if (answer && answer->status == 200) ++answered_;
                if (!answer || answer->header("Connection") == "close") {
                    client.reset();
                    ++reopened_;
                }
            }
        }
    }

    std::atomic<bool> stopping_{false};
    std::atomic<std::uint64_t> answered_{0};
    std::atomic<std::uint64_t> reopened_{0};
    std::vector<std::thread> threads_;
};

json status_on(RawHttpClient& client) {
    client.send_request("GET", "/api/status");
    const auto answer = client.read_answer();
    if (!answer || answer->status != 200) return json();
    return json::parse(answer->body);
}

std::string post_on(RawHttpClient& client, const std::string& target) {
    client.send_request("POST", target);
    const auto answer = client.read_answer();
    return answer ? std::to_string(answer->status) + " " + answer->body : "no answer";
}

}  // namespace

TEST(StatusReads, AReadAfterAnAcceptedRequestSeesItsEffectWhileOthersRead) {
    RemoteSettings settings;
    auto process = start_with_rest(settings);
    ASSERT_EQ(process->call("set_sequence", {{"sequenceJson", one_minute_sequence("show")}})["ok"], nullptr);
    std::string cues = "[";
    cues.append(show_cue("2", "Finale")).append("]");
    ASSERT_EQ(process->call("set_cues", {{"cuesJson", cues}})["ok"], nullptr);
    StatusReaders others(settings.rest_port, 8, 4);

    RawHttpClient operator_client(settings.rest_port);
    const std::string ok = R"(200 {"ok":true})";
    ASSERT_EQ(post_on(operator_client, "/api/playback/pause"), ok);
    EXPECT_EQ(status_on(operator_client)["state"], "Paused");
    // Seeks while paused: the position is the one asked for, clamped to the
    // one-minute duration; each read comes right after the seek's answer.
    for (const std::uint64_t ms : {1500ull, 42000ull, 7ull, 60000ull, 999999ull, 0ull, 31337ull}) {
        ASSERT_EQ(post_on(operator_client, "/api/playback/position?ms=" + std::to_string(ms)), ok);
        const auto status = status_on(operator_client);
        EXPECT_EQ(status["position_ms"], std::min<std::uint64_t>(ms, 60000)) << ms;
        EXPECT_EQ(status["state"], "Paused") << ms;
    }
    // Transport, each read on a connection of its own as a page would.
    const struct {
        const char* route;
        const char* state;
    } steps[] = {{"play", "Running"}, {"pause", "Paused"}, {"stop", "Stopped"},
                 {"play", "Running"}, {"stop", "Stopped"}, {"pause", "Paused"}};
    for (const auto& step : steps) {
        ASSERT_EQ(post_on(operator_client, std::string("/api/playback/") + step.route), ok) << step.route;
        RawHttpClient reader(settings.rest_port);
        const auto status = status_on(reader);
        EXPECT_EQ(status["state"], step.state) << step.route;
        if (std::string(step.state) == "Stopped") {
            EXPECT_EQ(status["position_ms"], 0) << step.route;
        }
    }
    // A show cue loads its sequence, seeks to its start and plays it.
    ASSERT_EQ(post_on(operator_client, "/api/cue/2/go"), R"(200 {"cue":"Finale","ok":true})");
    const auto cued = status_on(operator_client);
    EXPECT_EQ(cued["state"], "Running");
    EXPECT_EQ(cued["has_sequence"], true);
    EXPECT_EQ(cued["active_cue"], (json{{"kind", "show"}, {"label", "Finale"}, {"number", "2"}}));
    EXPECT_LT(cued["position_ms"].get<std::uint64_t>(), 60000u);

    others.stop();
    EXPECT_GT(others.answered(), 0u);
}

TEST(StatusReads, LoopingReadersBeyondTheCapLockOutNoOperator) {
    // The test process holds 300 connections plus its own files.
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    if (limit.rlim_cur < 1024) {
        limit.rlim_cur = std::min<rlim_t>(1024, limit.rlim_max);
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
    }
    if (limit.rlim_cur < 400) GTEST_SKIP() << "too few descriptors allowed";

    RemoteSettings settings;
    auto process = start_with_rest(settings);
    // 300 kept-open connections, more than the 256 places, looping status reads.
    StatusReaders flood(settings.rest_port, 30, 10);
    std::this_thread::sleep_for(std::chrono::seconds(1));

    int refused = 0, unanswered = 0, rounds = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < end) {
        ++rounds;
        // The front end's command: a stop of a slot that does not exist is taken.
        const auto stopped = process->call("stop_effect", {{"slotId", "slot-elsewhere"}});
        if (stopped != json{{"id", stopped["id"]}, {"ok", nullptr}}) {
            ++refused;
            ADD_FAILURE() << "bridge: " << stopped.dump();
        }
        // A new REST client each time.
        try {
            RawHttpClient newcomer(settings.rest_port);
            newcomer.send_request("POST", "/api/playback/stop");
            const auto answer = newcomer.read_answer(false, 5000);
            if (!answer || answer->status != 200 || answer->body != R"({"ok":true})") {
                ++unanswered;
                ADD_FAILURE() << "REST: " << (answer ? answer->body : "no answer");
            }
        } catch (const std::runtime_error& e) {
            ++unanswered;
            ADD_FAILURE() << "REST: " << e.what();
        }
        process->take_events();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    flood.stop();
    std::cout << "[ status   ] " << rounds << " operator rounds: " << refused << " bridge commands refused, "
              << unanswered << " REST requests unanswered; " << flood.answered() << " status reads answered, "
              << flood.reopened() << " reader connections reopened\n";
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(unanswered, 0);
    EXPECT_GT(flood.answered(), 0u);
}
