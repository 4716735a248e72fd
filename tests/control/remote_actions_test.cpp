// The control actions REST and OSC share: each is one route and one address
// that reach the same call, listed by both doors with one reference text.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "control/fake_remote_control.hpp"
#include "control/osc_dispatch.hpp"
#include "control/remote_actions.hpp"
#include "control/rest_call.hpp"
#include "control/rest_routes.hpp"

using namespace glowmere;
using namespace glowmere::control;
namespace http = platform::http;

namespace {

using Calls = std::vector<std::string>;

// Sends one request through a handler built for it alone and returns what reached the fake. The
// default control settings are used, and a status other than 200 fails the test with the answer's
// body as the explanation. Cue 7 exists so that the cue route has something to find.
Calls rest_calls(http::Method method, const std::string& target) {
    auto fake = std::make_shared<glowmere::testing::FakeRemoteControl>();
    fake->cues = {{"7", "", "look"}};
    const auto handler = make_rest_handler(fake, project::new_shared_control_config({}));
    const auto answer = glowmere::testing::rest_answer(handler, glowmere::testing::rest_request(method, target));
    EXPECT_EQ(answer.result_int(), 200) << target << " " << answer.body();
    return fake->calls();
}

// The OSC counterpart of rest_calls, with the same single cue. OSC gives no answer to check, so
// the recorded calls are the only evidence.
Calls osc_calls(std::string_view address, std::vector<protocol::OscArgument> arguments) {
    glowmere::testing::FakeRemoteControl fake;
    fake.cues = {{"7", "", "look"}};
    dispatch_osc_packet(fake, protocol::OscMessage{address, std::move(arguments)});
    return fake.calls();
}

// The routes and addresses of the remote-control tables, side by side.
struct ActionDoors {
    http::Method method;
    std::string rest_target;
    std::string_view osc_address;
    std::vector<protocol::OscArgument> osc_arguments;
    // The text the fake records, expected from both doors alike.
    std::string call;
};

// Each entry states the same value in both notations: "ms=1500" in the REST query is the integer
// 1500 in OSC, and "value=0.5" is the float 0.5. The playback and cue routes accept GET and POST,
// so the methods are mixed here. A new action needs its own entry, since nothing compares the
// length of this list with the action table.
const std::vector<ActionDoors>& action_doors() {
    static const std::vector<ActionDoors> doors = {
        {http::Method::post, "/api/brightness?value=0.5", "/glowmere/brightness", {0.5f}, "brightness 0.500000"},
        {http::Method::post, "/api/playback/play", "/glowmere/playback/play", {}, "play"},
        {http::Method::get, "/api/playback/pause", "/glowmere/playback/pause", {}, "pause"},
        {http::Method::post, "/api/playback/stop", "/glowmere/playback/stop", {}, "stop"},
        {http::Method::get,
         "/api/playback/position?ms=1500",
         "/glowmere/playback/position",
         {std::int64_t{1500}},
         "position 1500"},
        {http::Method::post, "/api/cue/7/go", "/glowmere/cue/7/go", {}, "cue 7"},
    };
    return doors;
}

}  // namespace

TEST(RemoteActions, EachRouteAndItsAddressReachTheSameCall) {
    for (const auto& door : action_doors()) {
        // Comparing whole lists also catches an action that is carried out twice or triggers a
        // second call.
        EXPECT_EQ(rest_calls(door.method, door.rest_target), Calls{door.call}) << door.rest_target;
        EXPECT_EQ(osc_calls(door.osc_address, door.osc_arguments), Calls{door.call}) << door.osc_address;
    }
}

// Looks up each expected path in three places: the shared action table, the REST reference and the
// OSC reference. For "cue/{id}/go" these are the path itself, "/api/cue/{id}/go" and
// "/glowmere/cue/{id}/go". The placeholder is compared as literal text.
TEST(RemoteActions, BothDoorsListEveryActionUnderItsPathWithTheOneSummary) {
    const auto routes = rest_route_reference();
    const auto addresses = osc_address_reference();
    struct Expected {
        std::string_view path;
        std::string_view rest_methods;
        std::string_view query;  // REST: the query field and its type
        std::string_view query_type;
    } expected[] = {
        {"brightness", "POST", "value", "f32"},          {"playback/play", "GET, POST", "", ""},
        {"playback/pause", "GET, POST", "", ""},         {"playback/stop", "GET, POST", "", ""},
        {"playback/position", "GET, POST", "ms", "u64"}, {"cue/{id}/go", "GET, POST", "", ""},
    };
    // The loop below only goes from the expected paths to the table. Equal sizes make sure that
    // the table holds no further action that this list has not named.
    ASSERT_EQ(remote_actions().size(), std::size(expected));
    for (const auto& want : expected) {
        const auto action = std::find_if(remote_actions().begin(), remote_actions().end(),
                                         [&](const RemoteAction& a) { return a.path == want.path; });
        // Has to stop the test here, because `action` is dereferenced further down and the end
        // iterator must not be.
        ASSERT_NE(action, remote_actions().end()) << want.path;
        const std::string rest_path = "/api/" + std::string(want.path);
        // Asking for POST as well as the path picks the action's own route, even where a route
        // that only reads has the same path.
        const auto route = std::find_if(routes.begin(), routes.end(), [&](const RestRouteReference& r) {
            return r.path == rest_path && r.methods.find("POST") != std::string_view::npos;
        });
        ASSERT_NE(route, routes.end()) << rest_path;
        EXPECT_EQ(route->methods, want.rest_methods) << rest_path;
        EXPECT_EQ(route->query, want.query) << rest_path;
        EXPECT_EQ(route->query_type, want.query_type) << rest_path;
        // REST must show the action's summary unchanged, whereas an OSC summary only has to begin
        // with it and may go on with details of its own.
        EXPECT_EQ(route->summary, action->summary) << rest_path;

        const std::string osc_address = "/glowmere/" + std::string(want.path);
        const auto address = std::find_if(addresses.begin(), addresses.end(),
                                          [&](const OscAddressReference& a) { return a.address == osc_address; });
        ASSERT_NE(address, addresses.end()) << osc_address;
        EXPECT_TRUE(address->summary.starts_with(action->summary)) << osc_address;
        // Holds in both directions: an action without an argument must not describe one, and an
        // action that takes one must.
        EXPECT_EQ(address->argument.empty(), action->argument == ActionArgument::None) << osc_address;
    }
    // Besides the actions, REST serves the page twice and three reads; OSC nothing else.
    EXPECT_EQ(routes.size(), remote_actions().size() + 5);
    // With six actions this means six addresses, and eleven routes on the REST side.
    EXPECT_EQ(addresses.size(), remote_actions().size());
}
