// The application's services and stores: their start values, the hand-over
// commands, and what their users say once the state is poisoned.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/post.hpp>
#include <boost/asio/use_future.hpp>

#include "app/startup_task.hpp"
#include "commands/dispatcher.hpp"
#include "commands/register_commands.hpp"
#include "operations/services.hpp"
#include "support/log_capture.hpp"
#include "support/recording_shell.hpp"
#include "platform/task_pool.hpp"
#include "util/log.hpp"

using namespace glowmere;

namespace {

std::shared_ptr<operations::Services> new_state() { return operations::make_services({}); }

// The guard is released while the exception unwinds, and that marks the lock as poisoned. Holding
// the intake lock is enough for state_poisoned to report the services as a whole. The assertion is
// fatal only to this helper: the calling test would carry on.
void poison(operations::Services& services) {
    try {
        auto guard = services.intake->lock();
        throw std::runtime_error("a task failed while holding the state");
    } catch (const std::runtime_error&) {
    }
    ASSERT_TRUE(services.state_poisoned());
}

// A dispatcher with every command registered, wired to a recording shell and a pool of one thread.
// Member order matters: the dispatcher uses the shell, the state and the pool's executor, so it is
// declared last, built last and destroyed first.
struct Harness {
    std::shared_ptr<glowmere::testing::RecordingShell> shell = std::make_shared<glowmere::testing::RecordingShell>();
    std::shared_ptr<operations::Services> state = new_state();
    platform::TaskPool pool{1};
    commands::Dispatcher dispatcher{{shell, [this] { return state; }, pool.executor()}};
    Harness() { commands::register_all_commands(dispatcher); }

    // Sends one command and returns its reply. It suits commands that answer before dispatch
    // returns: if no reply has arrived by then, the check fails and a default reply is returned,
    // so the caller's own comparisons can still run.
    platform::CommandReply call(const std::string& name, json::Value args = json::Value::object()) {
        std::optional<platform::CommandReply> reply;
        platform::CommandCall c{name, std::move(args), [&](platform::CommandReply r) { reply = std::move(r); }};
        EXPECT_TRUE(dispatcher.dispatch(c)) << name;
        EXPECT_TRUE(reply.has_value()) << name;
        return reply.value_or(platform::CommandReply{});
    }
};

// Waits (at most 10 s) until the capture holds `count` records.
bool wait_for_records(log::CaptureSink& sink, std::size_t count) {
    // A steady clock keeps the limit at ten seconds even if the system time is changed meanwhile.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (sink.records().size() < count && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // Counts once more, because the loop also ends when time runs out and a last record may have
    // come in by then.
    return sink.records().size() >= count;
}

}  // namespace

TEST(AppState, StartsEmptyWithFullBrightnessAndAVisiblePreview) {
    auto services = new_state();
    auto devices = services->devices->lock_ignoring_poison();
    auto layout = services->layout->lock_ignoring_poison();
    // Gathers values from several locked cells into one view. The devices and the layout are
    // references into those cells, so the two guards above must live as long as s; the other three
    // members are copies.
    struct {
        std::vector<project::Device>& devices;
        project::LedLayout& led_layout;
        float master_brightness;
        std::optional<operations::ActiveCue> active_cue;
        std::optional<std::string> network_interface;
    } s{devices->devices, *layout, *services->brightness->lock_ignoring_poison(),
        services->cues->lock_ignoring_poison()->active_cue, devices->network_interface};
    EXPECT_TRUE(s.devices.empty());
    EXPECT_TRUE(s.led_layout.fixture_positionen.empty());
    EXPECT_TRUE(s.led_layout.vorschau_sichtbar);
    EXPECT_FALSE(s.led_layout.canvas.has_value());
    EXPECT_EQ(s.master_brightness, 1.0f);
    EXPECT_FALSE(s.active_cue.has_value());
    EXPECT_FALSE(s.network_interface.has_value());
}

// Taking a slot empties it: the first call answers with the stored text as a JSON string, the
// second with null. A file or link handed over at start is thus opened once.
TEST(AppState, HandOverSlotsAreTakenOnce) {
    Harness h;
    (*h.state->intake->lock())->pending_open_file = "/a/Show.glowmere";
    EXPECT_EQ(h.call("take_pending_open_file").json, "\"/a/Show.glowmere\"");
    EXPECT_EQ(h.call("take_pending_open_file").json, "null");
    (*h.state->intake->lock())->pending_deep_link = "glowmere://x";
    EXPECT_EQ(h.call("take_pending_deep_link").json, "\"glowmere://x\"");
    EXPECT_EQ(h.call("take_pending_deep_link").json, "null");
}

TEST(AppState, PoisonedLockTextsOfTheHandOverCommands) {
    Harness h;
    poison(*h.state);
    for (const char* command : {"take_pending_open_file", "take_pending_deep_link"}) {
        auto reply = h.call(command);
        EXPECT_EQ(reply.kind, platform::CommandReply::Kind::Error);
        // The error text is itself a JSON string, quotes included, and is the same for both
        // commands.
        EXPECT_EQ(reply.json, "\"AppState locked: poisoned lock: another task failed inside\"") << command;
    }
    // Commands that do not use the state still work.
    EXPECT_EQ(h.call("greet",
                     [] {
                         auto a = json::Value::object();
                         a.set("name", json::Value::string("A"));
                         return a;
                     }())
                  .kind,
              platform::CommandReply::Kind::Ok);
}

TEST(StartupTask, DefaultSettingsLogTheDisabledLines) {
    log::ScopedCapture capture;
    auto state = new_state();
    platform::TaskPool pool(1);
    pool.spawn(app::run_startup_task(state, pool));
    // With untouched settings all three doors are off, and each logs one line: MCP, REST and OSC.
    ASSERT_TRUE(wait_for_records(capture.sink(), 3));
    EXPECT_TRUE(capture.sink().contains("MCP server disabled via settings, not starting"));
    auto records = capture.sink().records();
    // Only the order of the two control lines is compared. Where the MCP line falls among them is
    // left open.
    std::vector<std::string> control;
    for (const auto& r : records)
        if (r.target == "control") control.push_back(r.message);
    EXPECT_EQ(control, (std::vector<std::string>{"REST control API disabled via settings, not starting",
                                                 "OSC control server disabled via settings, not starting"}));
}

TEST(StartupTask, APoisonedStateLockStartsNeitherControlTransport) {
    log::ScopedCapture capture;
    auto state = new_state();
    poison(*state);
    platform::TaskPool pool(1);
    pool.spawn(app::run_startup_task(state, pool));
    // Two records are expected, not three: the control side gives up with one line before it looks
    // at REST and OSC separately.
    ASSERT_TRUE(wait_for_records(capture.sink(), 2));
    // Nothing else may follow: both tasks have logged, so a marker queued
    // now behind them on the pool's one thread runs once they have ended.
    auto drained = boost::asio::post(pool.executor(), boost::asio::use_future);
    ASSERT_EQ(drained.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    std::vector<std::pair<log::Level, std::string>> got;
    for (const auto& r : capture.sink().records()) got.emplace_back(r.level, r.target + ": " + r.message);
    // Sorting by level and then text makes the comparison independent of which task logged first;
    // control sorts before mcp.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::pair<log::Level, std::string>>{
                       {log::Level::Error,
                        "control: AppState lock poisoned, control transports not starting: poisoned lock: another "
                        "task failed inside"},
                       {log::Level::Error,
                        "mcp: AppState lock poisoned, MCP server not starting: poisoned lock: another task failed "
                        "inside"},
                   }));
}

TEST(StartupTask, EachDoorsOutcomeReachesTheStartupBlock) {
    log::ScopedCapture capture;
    auto state = new_state();
    {
        // The inner scope releases the settings lock before the start-up task is spawned. Port 0
        // asks the system for a free port, so the test cannot collide with a running program. MCP
        // keeps its default and stays off.
        auto settings = state->control_config->lock();
        ASSERT_TRUE(settings);
        (*settings)->rest = project::RestConfig{true, 0, "127.0.0.1", ""};
        (*settings)->osc = project::OscConfig{true, 0, "127.0.0.1"};
    }
    std::mutex mutex;
    std::vector<std::string> lines;
    auto block = std::make_shared<app::StartupBlock>(
        [&](std::string_view line) {
            // The callback runs on the pool's thread while this thread polls the same vector, so
            // both sides take the mutex.
            std::lock_guard lock(mutex);
            lines.emplace_back(line);
        },
        false);
    platform::TaskPool pool(1);
    pool.spawn(app::run_startup_task(state, pool, block));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    auto settled = [&] {
        std::lock_guard lock(mutex);
        // One line per door. The header is not among them, because nothing here calls header on
        // the block.
        return lines.size() >= 3;
    };
    while (!settled() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // The pool is stopped before the mutex is taken again below: a callback still writing a line
    // needs that mutex to finish.
    pool.stop();

    std::lock_guard lock(mutex);
    ASSERT_EQ(lines.size(), 3u);
    std::string mcp, rest, osc;
    // The doors may report in any order, so lines are told apart by their label. A door that never
    // reported leaves its string empty and fails the checks below.
    for (const auto& line : lines) {
        if (line.starts_with("  MCP ")) mcp = line;
        if (line.starts_with("  REST ")) rest = line;
        if (line.starts_with("  OSC ")) osc = line;
    }
    EXPECT_EQ(mcp, "  MCP              off\n");  // no settings file was read
    // Port 0 in the settings: the lines name the port the system picked.
    const std::string rest_prefix = "  REST             listening on http://127.0.0.1:";
    ASSERT_TRUE(rest.starts_with(rest_prefix) && rest.ends_with("/api\n")) << rest;
    // The text after the prefix starts with the port, and stoi stops at the first non-digit:
    // 40123/api gives 40123. The assertion above guarantees that the prefix is there to be cut
    // off. Zero would mean the configured port was printed instead of the bound one.
    EXPECT_NE(std::stoi(rest.substr(rest_prefix.size())), 0);
    const std::string osc_prefix = "  OSC              listening on 127.0.0.1:";
    ASSERT_TRUE(osc.starts_with(osc_prefix) && osc.ends_with(" (UDP)\n")) << osc;
    EXPECT_NE(std::stoi(osc.substr(osc_prefix.size())), 0);
}
