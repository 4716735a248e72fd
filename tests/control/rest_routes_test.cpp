/*
 * Sends requests straight into the REST handler, with no socket, and compares the answer and the
 * calls that reached a recording fake. A fresh handler is built for a request from the fixture's
 * fake, config and Host rule, so a test sets those fields first and then calls. The expectations
 * also fix an order of refusals: the Host header is judged first, then the token, then path and
 * method. The last test puts the same header rules through a separate check that sees a request's
 * head alone.
 */
#include <gtest/gtest.h>

#include "control/fake_remote_control.hpp"
#include "control/live_control_page.hpp"
#include "control/rest_call.hpp"
#include "control/rest_routes.hpp"

using namespace glowmere;
using namespace glowmere::control;
namespace http = platform::http;

namespace {

// The token tests send a bearer value that has to match this entry. Changing one without the other
// turns their admitted requests into 401.
constexpr std::string_view kSecretHash =
    "000102030405060708090a0b0c0d0e0f:67557c0d86179c45199f096d85b7aeb2b8b34bf423c403ba517f72bcc5913c4c";

// googletest builds a new fixture for each test, so recorded calls, a set token or a changed Host
// rule end with the test. Within one test they add up, which is why the order of requests and call
// checks matters below.
class RestRoutesTest : public ::testing::Test {
protected:
    // Requests name the loopback host unless the headers given carry a Host line of their own.
    http::Response call(http::Method method, const std::string& target, std::string headers = {}) {
        // The handler is made anew here from the current field values. That is what lets a test
        // swap fake_ or host_rule_ between two calls and see the change in the next request.
        return glowmere::testing::rest_answer(make_rest_handler(fake_, config_, host_rule_),
                                              glowmere::testing::rest_request(method, target, std::move(headers)));
    }
    // Joins status and body so that one comparison covers both. An empty body leaves the space at
    // the end, hence expected texts such as "404 ".
    static std::string line(const http::Response& r) { return std::to_string(r.result_int()) + " " + r.body(); }

    // Writes into the config that is also handed to the handler, so requests after this call need
    // the token. Without it the default config asks for none, and tests that don't call this send
    // no Authorization line.
    void set_token() { (*config_->lock())->rest.password_hash = std::string(kSecretHash); }

    // Shared with the handler, so the test can still read the recorded calls after the handler is
    // gone.
    std::shared_ptr<glowmere::testing::FakeRemoteControl> fake_ =
        std::make_shared<glowmere::testing::FakeRemoteControl>();
    project::SharedControlConfig config_ = project::new_shared_control_config({});
    // Default-constructed, the rule admits loopback names, which is what requests without a Host
    // line of their own carry.
    http::HostRule host_rule_;
};

}  // namespace

// GET and POST must start the same action. The brightness rows also show where the clamp sits: for
// value=2 the fake records 2.000000 as received, yet the answer says 1.0, so the route passes the
// number on unclamped and answers with the result.
TEST_F(RestRoutesTest, ActionRoutesAnswerGetLikePost) {
    struct Case {
        http::Method method;
        std::string target;
        // Status and body in the form that line() builds.
        std::string answer;
        // The call as the fake writes it down, floats with six decimals. The number 1e39 is beyond
        // the range of a float and so arrives as inf.
        std::string call;
    } cases[] = {
        {http::Method::post, "/api/playback/play", R"(200 {"ok":true})", "play"},
        {http::Method::get, "/api/playback/play", R"(200 {"ok":true})", "play"},
        {http::Method::post, "/api/playback/pause", R"(200 {"ok":true})", "pause"},
        {http::Method::get, "/api/playback/stop", R"(200 {"ok":true})", "stop"},
        {http::Method::post, "/api/playback/position?ms=1500&x=1", R"(200 {"ok":true})", "position 1500"},
        {http::Method::get, "/api/playback/position?ms=0", R"(200 {"ok":true})", "position 0"},
        {http::Method::post, "/api/brightness?value=2", R"(200 {"ok":true,"value":1.0})", "brightness 2.000000"},
        {http::Method::post, "/api/brightness?value=0.3", R"(200 {"ok":true,"value":0.30000001192092896})",
         "brightness 0.300000"},
        // Passed on as they are: the action's one clamp decides.
        {http::Method::post, "/api/brightness?value=NaN", R"(200 {"ok":true,"value":0.0})", "brightness nan"},
        {http::Method::post, "/api/brightness?value=inf", R"(200 {"ok":true,"value":1.0})", "brightness inf"},
        {http::Method::post, "/api/brightness?value=1e39", R"(200 {"ok":true,"value":1.0})", "brightness inf"},
        {http::Method::post, "/api/brightness?value=-0", R"(200 {"ok":true,"value":0.0})", "brightness -0.000000"},
    };
    for (const auto& c : cases) {
        auto fake = std::make_shared<glowmere::testing::FakeRemoteControl>();
        // A new fake for each row, so the list compared below must hold exactly one call. With a
        // shared fake the calls of earlier rows would still be in it.
        fake_ = fake;
        const auto response = call(c.method, c.target);
        EXPECT_EQ(line(response), c.answer) << c.target;
        EXPECT_EQ(fake->calls(), std::vector<std::string>{c.call}) << c.target;
    }
}

// A bad query is refused with plain text, unlike a failed action, which gives JSON. Both have
// status 400, so clients have to look at the content type or the body to tell them apart.
TEST_F(RestRoutesTest, QueryRejectionsAreTextAndCallNothing) {
    struct Case {
        std::string target;
        std::string reason;
    } cases[] = {
        {"/api/playback/position", "missing field `ms`"},
        {"/api/playback/position?ms=-5", "invalid digit found in string"},
        {"/api/playback/position?ms=1&ms=2", "duplicate field `ms`"},
        {"/api/playback/position?ms=", "cannot parse integer from empty string"},
        {"/api/brightness", "missing field `value`"},
        {"/api/brightness?value=", "cannot parse float from empty string"},
        {"/api/brightness?value=x", "invalid float literal"},
    };
    // One fake serves the whole table here, because no row may reach it. The check after the loop
    // then covers the rows together.
    for (const auto& c : cases) {
        const auto response = call(http::Method::post, c.target);
        EXPECT_EQ(line(response), "400 Failed to deserialize query string: " + c.reason) << c.target;
        EXPECT_EQ(response[http::beast_http::field::content_type], "text/plain; charset=utf-8");
    }
    EXPECT_TRUE(fake_->calls().empty());
}

// An error returned by the action becomes 400 with a JSON body, both for a route without
// parameters and for one whose query was read without trouble.
TEST_F(RestRoutesTest, ActionErrorsAre400) {
    fake_->send_error = "Render loop not started";
    EXPECT_EQ(line(call(http::Method::post, "/api/playback/stop")),
              R"(400 {"error":"Render loop not started","ok":false})");
    EXPECT_EQ(line(call(http::Method::post, "/api/brightness?value=0.5")),
              R"(400 {"error":"Render loop not started","ok":false})");
}

// A cue is found by number or by label. The answer names it by its label when it has one and
// otherwise by its number: "1" has an empty label and comes back as "1", while a/b comes back as
// "x".
TEST_F(RestRoutesTest, Cues) {
    EXPECT_EQ(line(call(http::Method::get, "/api/cues")), R"(200 {"cues":[]})");
    fake_->cues = {{"1", "", "look"}, {"2", "Finale", "show"}, {"a/b", "x", "look"}};
    EXPECT_EQ(line(call(http::Method::get, "/api/cues")),
              R"(200 {"cues":[{"kind":"look","label":"","number":"1"},{"kind":"show","label":"Finale","number":"2"},)"
              R"({"kind":"look","label":"x","number":"a/b"}]})");
    EXPECT_EQ(line(call(http::Method::post, "/api/cue/1/go")), R"(200 {"cue":"1","ok":true})");
    EXPECT_EQ(line(call(http::Method::get, "/api/cue/Finale/go")), R"(200 {"cue":"Finale","ok":true})");
    // The path has to be split before %2F is decoded. Decoded first, the slash would cut the cue
    // number a/b into two segments and the route would not match.
    EXPECT_EQ(line(call(http::Method::post, "/api/cue/a%2Fb/go")), R"(200 {"cue":"x","ok":true})");
    EXPECT_EQ(line(call(http::Method::post, "/api/cue/9/go")), R"(404 {"error":"Cue '9' not found","ok":false})");
    // The byte FF cannot occur in valid UTF-8, so the segment is refused. Just the status is
    // compared, which leaves the wording of the reason free.
    EXPECT_EQ(line(call(http::Method::post, "/api/cue/%FF/go")).substr(0, 4), "400 ");
    // Cue 2 exists, so the failure comes from running it and gives 400. The 404 above is kept for
    // a cue that is not in the list.
    fake_->send_error = "Render loop not started";
    EXPECT_EQ(line(call(http::Method::post, "/api/cue/2/go")), R"(400 {"error":"Render loop not started","ok":false})");
}

TEST_F(RestRoutesTest, StatusAndBrightness) {
    // The float nearest to 0.3 prints as 0.30000001192092896 once widened to double, which
    // explains the digits expected below.
    fake_->brightness = 0.3f;
    fake_->active = CueSummary{"2", "Finale", "show"};
    EXPECT_EQ(line(call(http::Method::get, "/api/status")),
              R"(200 {"active_cue":{"kind":"show","label":"Finale","number":"2"},"active_segment_ids":[],)"
              R"("duration_ms":0,"has_sequence":false,"loop_active":false,"master_brightness":0.30000001192092896,)"
              R"("position_ms":0,"state":"Stopped"})");
    EXPECT_EQ(line(call(http::Method::get, "/api/brightness")), R"(200 {"value":0.30000001192092896})");
    // A failed read answers 500 without an "ok" field, whereas a failed action answers 400 with
    // "ok":false.
    fake_->status = util::Err(std::string("Render loop not started"));
    EXPECT_EQ(line(call(http::Method::get, "/api/status")), R"(500 {"error":"Render loop not started"})");
}

// A path without a route gives 404, a known path with the wrong method gives 405. The Allow header
// then names the methods of that path, with HEAD listed beside GET.
TEST_F(RestRoutesTest, UnknownPathsAndMethods) {
    EXPECT_EQ(line(call(http::Method::get, "/api/nothing")), "404 ");
    EXPECT_EQ(line(call(http::Method::get, "/favicon.ico")), "404 ");
    const auto put = call(http::Method::put, "/api/status");
    EXPECT_EQ(line(put), "405 ");
    EXPECT_EQ(put[http::beast_http::field::allow], "GET, HEAD");
    EXPECT_EQ(call(http::Method::delete_, "/api/brightness")[http::beast_http::field::allow], "GET, HEAD, POST");
    const auto post_page = call(http::Method::post, "/");
    EXPECT_EQ(post_page.result_int(), 405);
}

// With a token configured the page still loads without one. The query is not part of the path
// match, so "/?x=1" gets the same page as "/".
TEST_F(RestRoutesTest, PageIsServedWithoutToken) {
    set_token();
    for (const std::string target : {"/", "/index.html", "/?x=1"}) {
        const auto page = call(http::Method::get, target);
        EXPECT_EQ(page.result_int(), 200) << target;
        EXPECT_EQ(page[http::beast_http::field::content_type], "text/html; charset=utf-8");
        EXPECT_EQ(page.body(), live_control_page());
    }
    EXPECT_EQ(call(http::Method::post, "/").result_int(), 405);  // no check for the page paths
}

// Without a valid token, a known path, an unknown path and a wrong method give the same 401, so
// the answer does not reveal which routes exist. The path outside the API is refused as well; just
// the page paths are exempt.
TEST_F(RestRoutesTest, TokenIsCheckedBeforeRoutingUnderApi) {
    set_token();
    const std::string refused = "401 Invalid or missing bearer token";
    EXPECT_EQ(line(call(http::Method::get, "/api/status")), refused);
    EXPECT_EQ(line(call(http::Method::get, "/api/nothing")), refused);
    EXPECT_EQ(line(call(http::Method::put, "/api/status")), refused);
    EXPECT_EQ(line(call(http::Method::get, "/other")), refused);
    // The scheme word is matched by case: "bearer" in lower case is refused although the value
    // after it is the right one.
    EXPECT_EQ(line(call(http::Method::post, "/api/playback/play", "Authorization: bearer secret\r\n")), refused);
    // Has to stand before the admitted request below, which does record a call.
    EXPECT_TRUE(fake_->calls().empty());
    EXPECT_EQ(line(call(http::Method::post, "/api/playback/play", "Authorization: Bearer secret\r\n")),
              R"(200 {"ok":true})");
    // With the token accepted, routing takes place and the unknown path shows its real 404.
    EXPECT_EQ(line(call(http::Method::get, "/api/nothing", "Authorization: Bearer secret\r\n")), "404 ");
}

// No token is set, so the 403 answers come from the origin rule and not from the token check.
TEST_F(RestRoutesTest, ChangingRoutesRefuseOtherOriginsReadingRoutesDoNot) {
    // The Host line is one the default rule admits. The request therefore gets past the Host check
    // and is judged by its Origin.
    const std::string foreign = "Host: 127.0.0.1:9848\r\nOrigin: http://evil.example\r\n";
    for (const std::string target :
         {"/api/playback/play", "/api/cue/1/go", "/api/brightness?value=0", "/api/playback/position?ms=1"}) {
        EXPECT_EQ(call(http::Method::post, target, foreign).result_int(), 403) << target;
    }
    // Actions answer GET too, so the rule must hold for that method as well. Here no Origin is
    // sent and the Sec-Fetch-Site header alone leads to the refusal.
    EXPECT_EQ(call(http::Method::get, "/api/playback/stop", "Host: 127.0.0.1:9848\r\nSec-Fetch-Site: cross-site\r\n")
                  .result_int(),
              403);
    EXPECT_TRUE(fake_->calls().empty());
    EXPECT_EQ(call(http::Method::get, "/api/cues", foreign).result_int(), 200);
    // An Origin with the same host and port as the Host header counts as the server's own page and
    // is let through.
    EXPECT_EQ(
        call(http::Method::post, "/api/playback/play", "Host: 127.0.0.1:9848\r\nOrigin: http://127.0.0.1:9848\r\n")
            .result_int(),
        200);
}

// Binding to one address admits that address and loopback. A bound name is compared without regard
// to case. A wildcard bind admits the address literals in the table but not a name. IPv6 literals
// are compared by value, so a differently written form of the bound address matches.
TEST_F(RestRoutesTest, OnlyTheNamesOfTheListenerAreAnsweredAndNothingRunsOtherwise) {
    const std::string refused = "403 Forbidden: invalid Host header";
    struct Case {
        std::string host_rule_bind;  // empty: loopback
        std::string headers;
        std::string answer;
    } cases[] = {
        {"", "Host: attacker.example:9848\r\nOrigin: http://attacker.example:9848\r\n", refused},
        {"", "Host: attacker.example:9848\r\n", refused},
        {"", "Host: localhost:9848\r\n", R"(200 {"ok":true})"},
        {"", "Host: 192.168.1.20:9848\r\n", refused},
        {"192.168.1.20", "Host: 192.168.1.20:9848\r\n", R"(200 {"ok":true})"},
        {"192.168.1.20", "Host: 127.0.0.1:9848\r\n", R"(200 {"ok":true})"},
        {"192.168.1.20", "Host: 192.168.1.21:9848\r\n", refused},
        {"studio.lan", "Host: Studio.LAN:9848\r\n", R"(200 {"ok":true})"},
        {"studio.lan", "Host: 192.168.1.20:9848\r\n", refused},
        {"0.0.0.0", "Host: 192.168.1.20:9848\r\n", R"(200 {"ok":true})"},
        {"0.0.0.0", "Host: [fe80::1]:9848\r\n", R"(200 {"ok":true})"},
        {"0.0.0.0", "Host: studio.lan:9848\r\n", refused},
        {"::", "Host: 10.0.0.1\r\n", R"(200 {"ok":true})"},
        {"fe80::1", "Host: [FE80:0::1]:9848\r\n", R"(200 {"ok":true})"},
        {"fe80::1", "Host: [fe80::2]:9848\r\n", refused},
    };
    for (const auto& c : cases) {
        // The fake stays the same through the loop, unlike the rule, so the stops of the admitted
        // rows add up for the count at the end.
        host_rule_ = c.host_rule_bind.empty() ? http::HostRule() : http::HostRule::for_bind(c.host_rule_bind);
        EXPECT_EQ(line(call(http::Method::post, "/api/playback/stop", c.headers)), c.answer)
            << c.host_rule_bind << " " << c.headers;
    }
    // Refused for the page too, with the token set: the Host rule comes first.
    host_rule_ = {};
    set_token();
    EXPECT_EQ(line(call(http::Method::get, "/", "Host: attacker.example\r\n")), refused);
    EXPECT_EQ(line(call(http::Method::get, "/api/status", "Host: attacker.example\r\n")), refused);
    std::size_t stops = 0;
    for (const auto& made : fake_->calls()) stops += made == "stop";
    // Adding or removing an admitted row means changing this number too.
    EXPECT_EQ(stops, 8u);  // one per admitted case above
}

TEST_F(RestRoutesTest, TheHeadCheckRefusesWhatTheHandlerWouldRefuseBeforeAnyBody) {
    set_token();
    // Built from config and Host rule alone, without the remote control, so this check has no
    // means to start an action.
    const auto check = make_rest_head_check(config_, http::HostRule());
    // Builds a request from a parsed start line and the raw head text. The header lines are
    // present in the raw text only, not as fields of the message.
    const auto head = [](http::Method method, const std::string& target, const std::string& headers) {
        return http::Request(
            http::RequestMessage(method, target, 11),
            std::string(http::beast_http::to_string(method)) + " " + target + " HTTP/1.1\r\n" + headers + "\r\n");
    };
    const std::string local = "Host: 127.0.0.1:9848\r\n";
    const std::string bearer = "Authorization: Bearer secret\r\n";
    const struct {
        http::Method method;
        std::string target;
        std::string headers;
        std::string refusal;  // empty: passes
    } cases[] = {
        {http::Method::post, "/api/playback/play", "Host: evil.example\r\n" + bearer,
         "403 Forbidden: invalid Host header"},
        {http::Method::post, "/api/playback/play", local, "401 Invalid or missing bearer token"},
        {http::Method::post, "/api/nothing", local, "401 Invalid or missing bearer token"},
        {http::Method::post, "/api/playback/play", local + bearer + "Origin: http://evil.example\r\n",
         "403 Forbidden: request made by a page of another origin"},
        {http::Method::head, "/api/playback/play", local + bearer + "Origin: http://evil.example\r\n",
         "403 Forbidden: request made by a page of another origin"},
        {http::Method::get, "/api/cues", local + bearer + "Origin: http://evil.example\r\n", ""},
        {http::Method::get, "/api/brightness", local + bearer + "Origin: http://evil.example\r\n", ""},
        {http::Method::post, "/api/playback/play", local + bearer, ""},
        {http::Method::post, "/", local, ""},
    };
    // An empty result means the request may go on, which the comparison turns into an empty
    // string. The POST to "/" passes here although the handler answers it with 405: a wrong method
    // is left to routing.
    for (const auto& c : cases) {
        const auto refused = check(head(c.method, c.target, c.headers));
        EXPECT_EQ(refused ? line(*refused) : std::string(), c.refusal) << c.target << " " << c.headers;
    }
}
