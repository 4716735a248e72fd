// The remote control over the real operations, with and without a render
// loop: the English texts that REST answers and OSC logs.
#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include "control/rest_routes.hpp"
#include "control/services_remote_control.hpp"
#include "operations/cue_operations.hpp"
#include "support/recording_shell.hpp"
#include "project/cue.hpp"

using namespace glowmere;
using namespace glowmere::control;
namespace http = platform::http;
namespace asio = boost::asio;

namespace {

// The first cue's label equals the second cue's number, so a request for "2" could mean either;
// the queue test relies on this. If parsing fails, the expectation reports it and an empty list is
// returned instead of reading a missing value.
std::vector<project::Cue> two_cues() {
    auto cues = project::deserialize_cue_list(R"([{"number":"1","label":"2","action":{"kind":"look","slots":[]}},)"
                                              R"({"number":"2","label":"","action":{"kind":"look","slots":[]}}])");
    EXPECT_TRUE(cues.ok());
    return cues.ok() ? *cues : std::vector<project::Cue>{};
}

// Real services with a recording shell in place of the user interface and two cues loaded. The
// default link stands for a missing render loop; a test that wants a queue passes its sender.
struct Rig {
    explicit Rig(operations::RenderLink link = {}) {
        operations::ServicesInit init;
        init.render = std::move(link);
        // The shell already exists here, because member initialisers run before the constructor
        // body.
        init.events = shell;
        services = operations::make_services(std::move(init));
        EXPECT_TRUE(operations::set_cues(*services, two_cues()).ok());
        control = std::make_shared<ServicesRemoteControl>(services);
    }
    // Sends one request through a new handler and runs it to its end on the calling thread. The
    // reply must be a plain response; another kind of reply would make std::get throw.
    http::Response rest(http::Method method, std::string target) {
        http::Request request(method, target, 11);
        // The handler checks the Host header, and this request is built by hand, so a loopback
        // name has to be set.
        request.set(http::beast_http::field::host, "127.0.0.1:9848");
        auto handler = make_rest_handler(control, services->control_config);
        asio::io_context context;
        auto future = asio::co_spawn(context, handler(request), asio::use_future);
        // Must come before future.get(). No other thread runs this context, so waiting first would
        // block for good.
        context.run();
        return std::get<http::Response>(future.get());
    }
    std::shared_ptr<operations::Services> services;
    std::shared_ptr<glowmere::testing::RecordingShell> shell = std::make_shared<glowmere::testing::RecordingShell>();
    std::shared_ptr<ServicesRemoteControl> control;
};

std::string line(const http::Response& r) { return std::to_string(r.result_int()) + " " + r.body(); }

}  // namespace

// Brightness is clamped and kept without a render loop, 1.5 as 1.0 and -0.2 as 0.0, while playback
// and status need the loop and fail.
TEST(ServicesRemoteControl, WithoutRenderLoop) {
    Rig rig;
    // The brightness is still stored and announced.
    EXPECT_EQ(line(rig.rest(http::Method::post, "/api/brightness?value=1.5")), R"(200 {"ok":true,"value":1.0})");
    EXPECT_EQ(line(rig.rest(http::Method::post, "/api/brightness?value=-0.2")), R"(200 {"ok":true,"value":0.0})");
    const auto announced = rig.shell->events_named("master-brightness");
    ASSERT_EQ(announced.size(), 2u);
    EXPECT_EQ(announced[0].payload_json, "1.0");
    EXPECT_EQ(announced[1].payload_json, "0.0");
    EXPECT_EQ(line(rig.rest(http::Method::get, "/api/brightness")), R"(200 {"value":0.0})");

    const std::string missing = R"(400 {"error":"Render loop not started","ok":false})";
    EXPECT_EQ(line(rig.rest(http::Method::post, "/api/playback/play")), missing);
    EXPECT_EQ(line(rig.rest(http::Method::get, "/api/playback/position?ms=5")), missing);
    EXPECT_EQ(line(rig.rest(http::Method::post, "/api/cue/2/go")), missing);
    // The cue is looked up before the render link is used: an unknown cue is 404 even without a
    // loop, a known one gets as far as the missing loop and gives 400.
    EXPECT_EQ(line(rig.rest(http::Method::post, "/api/cue/9/go")), R"(404 {"error":"Cue '9' not found","ok":false})");
    EXPECT_EQ(line(rig.rest(http::Method::get, "/api/status")), R"(500 {"error":"Render loop not started"})");
    EXPECT_EQ(line(rig.rest(http::Method::get, "/api/cues")),
              R"(200 {"cues":[{"kind":"look","label":"2","number":"1"},{"kind":"look","label":"","number":"2"}]})");
    // A cue that could not be run is not announced.
    EXPECT_TRUE(rig.shell->events_named("cue-triggered").empty());
}

// The steps build on one another: the cue fills the queue, the next requests meet it full, then
// the receiver is destroyed and the same kinds of request meet a closed channel.
TEST(ServicesRemoteControl, FullAndClosedQueues) {
    auto [sender, receiver] = engine::make_render_queue(1);
    Rig rig{operations::RenderLink(sender)};
    // The first cue's label is "2": it wins over the second cue's number.
    EXPECT_EQ(line(rig.rest(http::Method::post, "/api/cue/2/go")), R"(200 {"cue":"2","ok":true})");
    // The answer above named the cue by its label "2", but the active cue is the one numbered "1".
    EXPECT_EQ(rig.control->active_cue(), (CueSummary{"1", "2", "look"}));
    // The look's StopEffect filled the queue of one.
    const std::string full = R"(400 {"error":"Send failed: no available capacity","ok":false})";
    EXPECT_EQ(line(rig.rest(http::Method::post, "/api/playback/stop")), full);
    // The brightness goes beside the queue: a full queue does not refuse it.
    EXPECT_EQ(line(rig.rest(http::Method::post, "/api/brightness?value=0.5")), R"(200 {"ok":true,"value":0.5})");
    EXPECT_EQ(receiver.latest_master_brightness()->value, 0.5f);
    // Status has to ask the render loop through the queue, so a full queue makes it fail where
    // brightness got through.
    EXPECT_EQ(line(rig.rest(http::Method::get, "/api/status")),
              R"(500 {"error":"Send failed: no available capacity"})");
    { auto gone = std::move(receiver); }
    // The receiver was moved into the block above and destroyed at its end, which closed the
    // channel.
    EXPECT_EQ(line(rig.rest(http::Method::post, "/api/playback/pause")),
              R"(400 {"error":"Send failed: channel closed","ok":false})");
    // Going beside the queue does not help once the receiver is gone: the change is now reported
    // as failed.
    EXPECT_EQ(line(rig.rest(http::Method::post, "/api/brightness?value=0.25")),
              R"(400 {"error":"Send failed: channel closed","ok":false})");
    EXPECT_EQ(line(rig.rest(http::Method::get, "/api/brightness")), R"(200 {"value":0.25})");  // stored all the same
}

// With the shared state marked poisoned, calls that return a result report it as an error. Calls
// that return a bare value have no place for an error and fall back to full brightness, no cues
// and no active cue.
TEST(ServicesRemoteControl, PoisonedStateTexts) {
    Rig rig;
    rig.services->poison->store(true);
    EXPECT_EQ(rig.control->send_play().error(), "Mutex poisoned: poisoned lock: another task failed inside");
    EXPECT_EQ(rig.control->trigger_cue("1").error(), "Mutex poisoned: poisoned lock: another task failed inside");
    EXPECT_EQ(rig.control->read_master_brightness(), 1.0f);
    // The rig did load two cues, so the empty list comes from the poisoned state.
    EXPECT_TRUE(rig.control->list_cues().empty());
    EXPECT_EQ(rig.control->active_cue(), std::nullopt);
}
