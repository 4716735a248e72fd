// Hostile script clients against the real program's MCP server: scripts that
// hoard memory meet the one Lua memory budget, starts past the slot cap are
// refused, and a stream of scripts whose render() never returns does not
// slow the Art-Net output.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "control/e2e/control_e2e_support.hpp"
#include "support/http_client.hpp"
#include "support/udp_receiver.hpp"
#include "support/proc_status.hpp"
#include "support/sanitizer_memory.hpp"

using namespace glowmere::test;
using json = nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

// Budgets are in binary MiB while the scripts count decimal bytes, so the two must not be mixed:
// 640 MiB is 671,088,640 bytes.
constexpr std::size_t MiB = std::size_t{1} << 20;

// One MCP session over plain HTTP requests, one connection each.
class McpSession {
public:
    // Runs the handshake in the order the protocol needs: initialize goes out while session_ is
    // still empty and so carries no session header, then the id from its answer is stored, and the
    // initialized notification already carries it. A missing header leaves session_ empty, which
    // ready() reports.
    explicit McpSession(std::uint16_t port) : port_(port) {
        const auto init =
            post(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18",)"
                 R"("capabilities":{},"clientInfo":{"name":"test","version":"1"}}})");
        session_ = init.header("Mcp-Session-Id").value_or("");
        post(R"({"jsonrpc":"2.0","method":"notifications/initialized"})");
    }
    // A session id is a hyphenated UUID of 36 characters; the empty string left by a failed
    // handshake gives false.
    bool ready() const { return session_.size() == 36; }

    // The tool's text, or the JSON-RPC error as {"code", "message"}.
    json call(const std::string& tool, const json& arguments) {
        // Ids count up from 2, since initialize has already used 1.
        const json request = {{"jsonrpc", "2.0"},
                              {"id", ++id_},
                              {"method", "tools/call"},
                              {"params", {{"name", tool}, {"arguments", arguments}}}};
        const auto answer = post(request.dump());
        // The false turns off exceptions, so a body that is not JSON gives a discarded value. It
        // is returned as an object with the HTTP status, which then shows up in the failing test's
        // message.
        const json reply = json::parse(answer.body, nullptr, false);
        if (reply.is_discarded()) return json{{"http", answer.status}, {"body", answer.body}};
        // Errors come back as objects and tool texts as strings, so callers tell success from
        // refusal with is_string() alone.
        if (reply.contains("error")) return reply["error"];
        return reply["result"]["content"][0]["text"];
    }

private:
    // Every call opens its own connection and asks for it to be closed, so the session lives only
    // in the header and not in the socket.
    glowmere::testing::HttpAnswer post(const std::string& body) {
        glowmere::testing::RawHttpClient client(port_);
        std::string headers =
            "Accept: application/json, text/event-stream\r\nContent-Type: application/json\r\n"
            "Connection: close\r\nContent-Length: " +
            std::to_string(body.size()) + "\r\n";
        if (!session_.empty()) headers += "Mcp-Session-Id: " + session_ + "\r\n";
        client.send_request("POST", "/mcp", headers);
        client.send(body);
        // Without an answer a default HttpAnswer is returned, so the constructor and call() have
        // no second type to handle.
        return client.read_answer(false, 30000).value_or(glowmere::testing::HttpAnswer{});
    }

    std::uint16_t port_;
    std::string session_;
    int id_ = 1;
};

// The tests compare the whole error object with this one, so code and message must both match and
// an extra member would break the equality. -32603 is JSON-RPC's code for an internal error.
json internal_error(const std::string& message) { return json{{"code", -32603}, {"message", message}}; }

class McpScriptLimits : public ::testing::Test {
protected:
    void SetUp() override {
        BridgeProcess::Options options;
        const std::string settings = json{{"enabled", true}, {"port", port_}, {"password_hash", ""}}.dump(2);
        // The callback owns a copy of the settings, so it does not depend on locals of SetUp. The
        // temporary stream is closed at the end of its statement, so the file is complete when the
        // callback returns.
        options.before_start = [settings](const std::filesystem::path& dir) {
            std::filesystem::create_directories(dir);
            std::ofstream(dir / "mcp.json") << settings;
        };
        options.environment = glowmere::testing::measured_child_environment();
        process_ = std::make_unique<BridgeProcess>(options);
        // The expected line contains the port, so it only matches a server that took its settings
        // from the file written above. A fatal failure here keeps the test body from running.
        ASSERT_TRUE(log_shows(*process_, "MCP server started on http://127.0.0.1:" + std::to_string(port_) + "/mcp"))
            << process_->read_app_log();
    }

    // Chosen while the fixture object is built, so SetUp can already write it into the settings.
    std::uint16_t port_ = free_port(SOCK_STREAM);
    std::unique_ptr<BridgeProcess> process_;
};

}  // namespace

TEST_F(McpScriptLimits, ScriptsHoardingMemoryStopAtTheLuaBudget) {
    McpSession mcp(port_);
    ASSERT_TRUE(mcp.ready());
    // The resident size before any script runs is the base against which the peak is measured
    // later.
    const long start_kib = glowmere::testing::process_status_kib(process_->pid(), "VmRSS");
    ASSERT_GT(start_kib, 0);
    // Each keeps 100 MB (100 strings of 1,000,000 bytes) from its top-level
    // code; built from 1000-byte pieces, which string.rep copies quickly.
    const std::string hoarder =
        "local piece = string.rep('x', 1000) keep = {} for i = 1, 100 do keep[i] = string.rep(piece, 1000) end "
        "function render() end";
    // One text serves both doors, the MCP tool and the front end's command.
    const std::string budget_text =
        "Lua memory budget exhausted: all scripts together may hold 640 MiB when a new one starts, and this script "
        "would go past it; stop a running script first";
    // New scripts may bring all Lua memory up to 640 MiB: six of them fit.
    const std::size_t fitting = (640 * MiB) / 100'000'000;
    // 671,088,640 / 100,000,000 is 6 in whole numbers; the 71,088,640 bytes left over are too few
    // for a seventh. The check ties the later lower bound to this arithmetic.
    ASSERT_EQ(fitting, 6u);

    std::size_t started = 0;
    // Twelve starts are twice what fits, and each aims at a fixture id of its own. The script
    // stores its strings in the global keep, so they stay reachable after the top-level code has
    // ended, although render() does nothing.
    for (int i = 1; i <= 12; ++i) {
        const json answer = mcp.call(
            "run_lua_script",
            {{"source_code", hoarder}, {"name", "Hoard"}, {"target_fixture_ids", {"nowhere-" + std::to_string(i)}}});
        if (answer.is_string()) {
            // Searching from position 0 only tests the beginning, which leaves the slot's number
            // open.
            EXPECT_EQ(answer.get<std::string>().rfind("Lua script 'Hoard' started in slot 'mcp-lua-", 0), 0u) << answer;
            ++started;
        } else {
            EXPECT_EQ(answer, internal_error(budget_text)) << i;
        }
    }
    EXPECT_EQ(started, fitting);
    // The front end's command meets the same budget with the same text.
    const json refused =
        process_->call("start_lua_effect", {{"sourceCode", hoarder}, {"targetFixtureIds", {"nowhere"}}});
    // The command's reply holds the bare text under "error", without the JSON-RPC code that the
    // tool adds.
    EXPECT_EQ(refused["error"], budget_text) << refused;

    // VmHWM is the kernel's high-water mark of resident memory, so a peak between two readings is
    // not missed.
    const long peak_kib = glowmere::testing::process_status_kib(process_->pid(), "VmHWM");
    const std::size_t peak = static_cast<std::size_t>(glowmere::testing::measured_kib(peak_kib, start_kib)) * 1024;
    EXPECT_GT(peak, fitting * 100'000'000);  // the six really hold their memory
    // ThreadSanitizer's shadow memory counts as resident memory too, so the upper bound is only
    // checked without it. 1024 MiB leaves 384 MiB above the Lua budget for everything else in the
    // process.
    if (!glowmere::testing::kThreadSanitizer) {
        EXPECT_LE(peak, 1024 * MiB);
    }
    std::cerr << started << " of 12 scripts started; peak resident memory " << (peak >> 20) << " MiB\n";

    // Stopping the scripts gives their memory back to the budget: 50 MB
    // more would not have fitted before.
    EXPECT_EQ(mcp.call("stop_effect", json::object()), "Stopped all effects");
    const std::string half =
        "local piece = string.rep('x', 1000) keep = {} for i = 1, 50 do "
        "keep[i] = string.rep(piece, 1000) end function render() end";
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    json again;
    do {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        again = mcp.call("run_lua_script", {{"source_code", half}, {"name", "Again"}});
    } while (!again.is_string() && Clock::now() < deadline);
    EXPECT_TRUE(again.is_string()) << again;
}

TEST_F(McpScriptLimits, StartsPastTheSlotCapAreRefused) {
    McpSession mcp(port_);
    ASSERT_TRUE(mcp.ready());
    const std::string cap_text = "Too many live effect slots: at most 64 may run at once; stop one first";
    // Each start has a target of its own, so the slots add up. A refusal before the 64th ends the
    // test, because the checks below need a full set.
    for (int i = 1; i <= 64; ++i) {
        const json answer = mcp.call(
            "start_effect", {{"effect_id", "regenbogen"}, {"target_fixture_ids", {"ghost-" + std::to_string(i)}}});
        ASSERT_TRUE(answer.is_string()) << i << " " << answer;
    }
    EXPECT_EQ(mcp.call("start_effect", {{"effect_id", "regenbogen"}, {"target_fixture_ids", {"ghost-65"}}}),
              internal_error(cap_text));
    // Only built-in effects fill the slots here, yet a script is refused as well: both kinds count
    // against one cap.
    EXPECT_EQ(mcp.call("run_lua_script", {{"source_code", "function render() end"}, {"target_fixture_ids", {"g"}}}),
              internal_error(cap_text));
    // The front end's command meets the same cap but takes camelCase arguments and answers in
    // German.
    const json command = process_->call("start_effect", {{"effectId", "regenbogen"}, {"targetFixtureIds", {"g"}}});
    EXPECT_EQ(command["error"], "Zu viele aktive Effekt-Slots: hoechstens 64 gleichzeitig; zuerst einen stoppen");

    // A start without targets replaces them all, and the places are free again.
    EXPECT_TRUE(mcp.call("start_effect", {{"effect_id", "regenbogen"}}).is_string());
    // The release of the old slots may lag behind the reply above, so the new start is tried at
    // least once and then every 20 ms until it succeeds or 10 seconds have passed.
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    json again;
    do {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        again = mcp.call("start_effect", {{"effect_id", "regenbogen"}, {"target_fixture_ids", {"ghost-66"}}});
    } while (!again.is_string() && Clock::now() < deadline);
    EXPECT_TRUE(again.is_string()) << again;
}

TEST_F(McpScriptLimits, AStreamOfRunawayScriptsDoesNotSlowTheOutput) {
    // Universe 0 frames as they arrive at a loopback receiver, with their arrival times.
    glowmere::testing::UdpReceiver receiver;
    std::mutex mutex;
    std::vector<Clock::time_point> frames;
    std::atomic<bool> stop{false};
    // A receive that brings nothing leads back to the check of stop, so the thread can end even
    // when no packets arrive.
    std::thread counting([&] {
        while (!stop) {
            auto packet = receiver.receive(50);
            // The size is tested first, which keeps the eight bytes of the id and the indices 14
            // and 15 in range; 18 bytes are an ArtDmx header. The explicit length 8 keeps the
            // closing NUL in the comparison.
            if (!packet || packet->size() < 18 ||
                std::string(packet->begin(), packet->begin() + 8) != std::string("Art-Net\0", 8))
                continue;
            // The universe is sent low byte first: bytes 1 and 0 give universe 1, which is
            // skipped.
            if (((*packet)[14] | ((*packet)[15] << 8)) != 0) continue;
            std::lock_guard lock(mutex);
            frames.push_back(Clock::now());
        }
    });
    // Counts a half-open span, so a frame exactly on a boundary belongs to one window only. The
    // lock lets it run while the counting thread still appends.
    auto frames_between = [&](Clock::time_point from, Clock::time_point to) {
        std::lock_guard lock(mutex);
        return std::count_if(frames.begin(), frames.end(), [&](auto t) { return t >= from && t < to; });
    };

    McpSession mcp(port_);
    ASSERT_TRUE(mcp.ready());
    const json device =
        mcp.call("add_device", {{"name", "Receiver"}, {"ip", "127.0.0.1"}, {"port", std::to_string(receiver.port())}});
    ASSERT_TRUE(device.is_string()) << device;
    // The tool's text is itself a JSON document, so it needs a second parse before the id can be
    // read.
    const std::string device_id = json::parse(device.get<std::string>())["id"];
    ASSERT_TRUE(mcp.call("add_fixture", {{"device_id", device_id},
                                         {"universe", 0},
                                         {"name", "Strip"},
                                         {"led_type", "RGB"},
                                         {"start_address", 1},
                                         {"led_count", 100},
                                         {"pixel_offset", 0}})
                    .is_string());
    ASSERT_TRUE(mcp.call("apply_device_config", json::object()).is_string());
    ASSERT_TRUE(mcp.call("start_effect", {{"effect_id", "regenbogen"}}).is_string());

    // The machine's own pace first, without any attack (the program runs at 60 fps).
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const auto calm_start = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const double calm_fps = static_cast<double>(frames_between(calm_start, Clock::now())) / 2.0;

    // Four clients start scripts whose render() never returns, for 8 seconds.
    const std::string runaway = "function render() while true do end end";
    const std::string refusal =
        "Lua script refused: its first render() did not finish within the frame budget of 66 ms";
    const auto window = std::chrono::seconds(8);
    const auto attack_start = Clock::now();
    // Four threads count into these, hence the atomics.
    std::atomic<int> refused{0}, other{0};
    std::vector<std::thread> clients;
    for (int c = 0; c < 4; ++c)
        clients.emplace_back([&, c] {
            // Each thread has a session of its own, because McpSession changes its request id
            // without a lock.
            McpSession attacker(port_);
            // The time is only checked before a call, so the last call of a client may end after
            // the window.
            for (int i = 0; Clock::now() < attack_start + window; ++i) {
                const json answer = attacker.call(
                    "run_lua_script", {{"source_code", runaway}, {"target_fixture_ids", {"x-" + std::to_string(c)}}});
                // A script that started, a different error and a broken answer all land in other,
                // which must stay zero.
                if (answer == internal_error(refusal)) ++refused;
                else ++other;
            }
        });
    for (auto& t : clients) t.join();
    // The end is fixed rather than read from the clock after the joins, so late last calls do not
    // stretch the span that is divided by 8.
    const auto attack_end = attack_start + window;
    const double attack_fps = static_cast<double>(frames_between(attack_start, attack_end)) / 8.0;
    // And the machine's pace once more after it.
    const auto after_start = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const double after_fps = static_cast<double>(frames_between(after_start, Clock::now())) / 2.0;
    // The flag must be set before the join, or the counting thread would never leave its loop.
    stop = true;
    counting.join();

    EXPECT_EQ(other.load(), 0);
    // Two trials run at a time, 66 ms each: about 240 in 8 s; a generous floor.
    EXPECT_GE(refused.load(), 40);
    // At least 55 fps; when other work on the machine keeps the program
    // below 60 fps even in calm, 55/60 of the slower calm pace.
    const double calm = std::min({calm_fps, after_fps, 60.0});
    // With calm paces of 48 and 54 fps the slower one counts and the floor is 55 * 48 / 60 = 44;
    // the cap at 60 keeps the floor from rising above 55.
    const double floor = 55.0 * calm / 60.0;
    EXPECT_GE(attack_fps, floor) << "calm " << calm_fps << " / " << after_fps << " fps, under attack " << attack_fps;
    std::cerr << "calm " << calm_fps << " / " << after_fps << " fps, under attack " << attack_fps << " fps, "
              << refused.load() << " scripts refused\n";
}
