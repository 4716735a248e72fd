// The REST routes of the real program, driven with curl: every answer byte
// for byte as a client sees it.
#include <gtest/gtest.h>

#include "commands/e2e/e2e_support.hpp"
#include "control/e2e/control_e2e_support.hpp"
#include "support/show_fixtures.hpp"
#include "support/http_client.hpp"

#include <csignal>

using namespace glowmere::test;
using json = nlohmann::json;

namespace {

// Gives each test a program of its own with fresh settings, so brightness, cues or a sequence left
// behind by one test cannot reach the next.
class RestThroughTheProgram : public ::testing::Test {
protected:
    // The log line is awaited because the process exists before its REST port accepts connections.
    // A failed ASSERT in SetUp keeps the test body from running, and the program's log is printed
    // as the reason.
    void SetUp() override {
        process = std::make_unique<BridgeProcess>(settings.options());
        ASSERT_TRUE(log_shows(
            *process, "REST control API started on http://127.0.0.1:" + std::to_string(settings.rest_port) + "/api"))
            << process->read_app_log();
    }
    // `path` is appended to the base address as it stands, query included, so callers
    // percent-encode it themselves; `extra` holds further curl arguments.
    CurlAnswer get(const std::string& path, std::vector<std::string> extra = {}) {
        return curl("GET", settings.base() + path, std::move(extra));
    }
    CurlAnswer post(const std::string& path, std::vector<std::string> extra = {}) {
        return curl("POST", settings.base() + path, std::move(extra));
    }

    // Declared before `process`: members are destroyed in reverse order, so the settings outlive
    // the program started from them.
    RemoteSettings settings;
    std::unique_ptr<BridgeProcess> process;
};

// The whole status body of a program without a show. The answer is compared as text, so the keys
// stand in alphabetical order and 1.0 keeps its decimal; a new status key has to be put in at its
// sorted place.
const std::string kIdleStatus =
    R"({"active_cue":null,"active_segment_ids":[],"duration_ms":0,"has_sequence":false,"loop_active":false,)"
    R"("master_brightness":1.0,"position_ms":0,"state":"Stopped"})";

}  // namespace

TEST_F(RestThroughTheProgram, StatusHeadAndTheFrameworkAnswers) {
    const auto status = get("/api/status");
    EXPECT_EQ(status.line(), "200 " + kIdleStatus);
    EXPECT_EQ(status.header("Content-Type"), "application/json");

    // HEAD announces the length GET would send, here the size of the idle body, yet carries no
    // body itself.
    const auto head = curl("HEAD", settings.base() + "/api/status");
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.header("Content-Length"), std::to_string(kIdleStatus.size()));
    EXPECT_EQ(head.body, "");

    const auto missing = get("/api/nothing");
    // line() joins status and body with a space, so "404 " with its trailing space means an empty
    // body.
    EXPECT_EQ(missing.line(), "404 ");
    EXPECT_EQ(missing.header("Content-Length"), "0");
    EXPECT_EQ(get("/favicon.ico").line(), "404 ");

    // A known path with the wrong method is 405 rather than 404, and Allow names the methods of
    // that path: status can only be read, while brightness also takes POST.
    const auto put = curl("PUT", settings.base() + "/api/status");
    EXPECT_EQ(put.status, 405);
    EXPECT_EQ(put.header("Allow"), "GET, HEAD");
    EXPECT_EQ(curl("DELETE", settings.base() + "/api/brightness").header("Allow"), "GET, HEAD, POST");
    EXPECT_EQ(post("/").status, 405);

    const auto page = get("/");
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.header("Content-Type"), "text/html; charset=utf-8");
    EXPECT_NE(page.body.find("<title>Glowmere Studio — Live Control</title>"), std::string::npos);
    EXPECT_EQ(get("/index.html").body, page.body);
}

TEST_F(RestThroughTheProgram, BrightnessIsStoredSentAndAnnounced) {
    struct Case {
        std::string query;
        std::string stored;
    } cases[] = {
        {"value=0.3", "0.30000001192092896"},
        {"value=2", "1.0"},
        {"value=-0.2", "0.0"},
        {"value=0.5", "0.5"},
        {"value=NaN", "0.0"},
        {"value=inf", "1.0"},
        // Beyond the float range: +infinity is full brightness, -infinity none; -0 is stored as 0.
        {"value=1e39", "1.0"},
        {"value=-1e39", "0.0"},
        {"value=1", "1.0"},
        {"value=-0", "0.0"},
    };
    // The cases run in order on one program, and the last one leaves 0.0 behind, which the status
    // check after the loop relies on. Out-of-range values are clamped, not refused: value=2 is
    // answered with 200 and 1.0, and NaN counts as 0.0.
    for (const auto& c : cases) {
        EXPECT_EQ(post("/api/brightness?" + c.query).line(), R"(200 {"ok":true,"value":)" + c.stored + "}") << c.query;
        std::string raw;
        EXPECT_TRUE(wait_for_event(*process, "master-brightness", {}, &raw)) << c.query;
        // The REST answer shows the stored float widened to double, so 0.3 reads
        // 0.30000001192092896, while the event prints the short form 0.3. The other stored values,
        // 0.0, 0.5 and 1.0, are exact in a float and look alike in both places.
        EXPECT_EQ(raw, R"({"event":"master-brightness","payload":)" +
                           std::string(c.stored == "0.30000001192092896" ? "0.3" : c.stored) + "}");
        EXPECT_EQ(get("/api/brightness").line(), R"(200 {"value":)" + c.stored + "}");
    }
    EXPECT_NE(get("/api/status").body.find(R"("master_brightness":0.0,)"), std::string::npos);
}

TEST_F(RestThroughTheProgram, QueryRejectionsAreText) {
    // `ms` is read as an unsigned integer, so the minus sign of -5 is already an invalid digit,
    // and 99999999999999999999 is above the largest 64-bit value, 18446744073709551615. A key
    // without a value is told apart from a missing key, and a repeated key is refused even when
    // both values agree, as in value=1&value=1.
    struct Case {
        std::string path;
        std::string reason;
    } cases[] = {
        {"/api/playback/position", "missing field `ms`"},
        {"/api/playback/position?ms=-5", "invalid digit found in string"},
        {"/api/playback/position?ms=1&ms=2", "duplicate field `ms`"},
        {"/api/playback/position?ms=", "cannot parse integer from empty string"},
        {"/api/playback/position?ms=99999999999999999999", "number too large to fit in target type"},
        {"/api/brightness", "missing field `value`"},
        {"/api/brightness?value=-", "invalid float literal"},
        {"/api/brightness?value=1&value=1", "duplicate field `value`"},
        {"/api/brightness?value=", "cannot parse float from empty string"},
    };
    for (const auto& c : cases) {
        // The query is parsed before the route acts, so a rejection comes back as plain text
        // instead of the JSON used by accepted requests.
        const auto answer = post(c.path);
        EXPECT_EQ(answer.line(), "400 Failed to deserialize query string: " + c.reason) << c.path;
        EXPECT_EQ(answer.header("Content-Type"), "text/plain; charset=utf-8") << c.path;
    }
    EXPECT_EQ(get("/api/brightness").line(), R"(200 {"value":1.0})");  // nothing was set
}

TEST_F(RestThroughTheProgram, PlaybackRoutesDriveTheTimeline) {
    ASSERT_EQ(process->call("set_sequence", {{"sequenceJson", one_minute_sequence("show")}})["ok"], nullptr);
    EXPECT_EQ(get("/api/playback/play").line(), R"(200 {"ok":true})");  // GET acts like POST
    // Waiting for the announced state first means that the status read below follows a change
    // already seen on the event side; the two views must then agree.
    ASSERT_TRUE(wait_for_event(*process, "sequence-state", [](const json& s) { return s["state"] == "Running"; }));
    auto running = get("/api/status");
    EXPECT_EQ(running.status, 200);
    auto status = json::parse(running.body);
    EXPECT_EQ(status["has_sequence"], true);
    EXPECT_EQ(status["duration_ms"], 60000);
    EXPECT_EQ(status["state"], "Running");
    EXPECT_EQ(status["active_segment_ids"], json::array({"seg-1"}));

    EXPECT_EQ(post("/api/playback/pause").line(), R"(200 {"ok":true})");
    ASSERT_TRUE(wait_for_event(*process, "sequence-state", [](const json& s) { return s["state"] == "Paused"; }));
    // The seek comes while paused so that the position stays at exactly 1500 for the comparisons;
    // a running timeline would have moved on. The unknown key `x` is ignored, unlike a second
    // `ms`.
    EXPECT_EQ(post("/api/playback/position?ms=1500&x=1").line(), R"(200 {"ok":true})");
    ASSERT_TRUE(wait_for_event(*process, "sequence-state", [](const json& s) { return s["position_ms"] == 1500; }));
    status = json::parse(get("/api/status").body);
    EXPECT_EQ(status["state"], "Paused");
    EXPECT_EQ(status["position_ms"], 1500);

    EXPECT_EQ(get("/api/playback/stop").line(), R"(200 {"ok":true})");
    // Stop also rewinds. The predicate asks for both the state and position 0, because the
    // timeline stood at 1500 before.
    ASSERT_TRUE(wait_for_event(*process, "sequence-state",
                               [](const json& s) { return s["state"] == "Stopped" && s["position_ms"] == 0; }));
    EXPECT_EQ(json::parse(get("/api/status").body)["state"], "Stopped");
}

TEST_F(RestThroughTheProgram, CuesAreListedAndFired) {
    EXPECT_EQ(get("/api/cues").line(), R"(200 {"cues":[]})");
    // One cue without a label and one whose label holds a space and markup: between them they
    // cover both ways a cue is named in an answer, and show that labels pass through JSON
    // unescaped.
    const std::string cues = "[" + look_cue("1", "") + "," + show_cue("2", "Finale <b>") + "]";
    ASSERT_EQ(process->call("set_cues", {{"cuesJson", cues}})["ok"], nullptr);
    EXPECT_EQ(
        get("/api/cues").line(),
        R"(200 {"cues":[{"kind":"look","label":"","number":"1"},{"kind":"show","label":"Finale <b>","number":"2"}]})");

    EXPECT_EQ(post("/api/cue/9/go").line(), R"(404 {"error":"Cue '9' not found","ok":false})");
    // A cue can be addressed by its label as well as by its number. The path segment is
    // percent-decoded before the lookup: %20 is the space and %3C and %3E are the angle brackets,
    // which gives "Finale <b>".
    EXPECT_EQ(post("/api/cue/Finale%20%3Cb%3E/go").line(), R"(200 {"cue":"Finale <b>","ok":true})");
    std::string raw;
    ASSERT_TRUE(wait_for_event(*process, "cue-triggered", {}, &raw));
    EXPECT_EQ(raw, R"({"event":"cue-triggered","payload":{"kind":"show","label":"Finale <b>","number":"2"}})");
    ASSERT_TRUE(wait_for_event(*process, "sequence-state", [](const json& s) { return s["state"] == "Running"; }));
    auto status = json::parse(get("/api/status").body);
    // The extra parentheses keep the macro from splitting its arguments at the commas inside the
    // braces.
    EXPECT_EQ(status["active_cue"], (json{{"kind", "show"}, {"label", "Finale <b>"}, {"number", "2"}}));
    EXPECT_EQ(status["state"], "Running");

    // Cue 1 has an empty label, so the answer falls back to its number. GET fires a cue just as
    // POST does.
    EXPECT_EQ(get("/api/cue/1/go").line(), R"(200 {"cue":"1","ok":true})");
    ASSERT_TRUE(wait_for_event(*process, "cue-triggered", {}, &raw));
    EXPECT_EQ(raw, R"({"event":"cue-triggered","payload":{"kind":"look","label":"","number":"1"}})");
    // %FF decodes to a byte that is not valid UTF-8, so the request is malformed (400), not a
    // lookup that found nothing (404).
    EXPECT_EQ(post("/api/cue/%FF/go").status, 400);
}

TEST(RestSettings, TakenPortLeavesTheProgramRunning) {
    RemoteSettings settings;
    // Both programs share these settings, so with OSC off the REST port is the only control port
    // they compete for.
    settings.osc = false;
    BridgeProcess first(settings.options());
    ASSERT_TRUE(log_shows(first, "REST control API started on http://127.0.0.1:" + std::to_string(settings.rest_port)));
    // Started only after the first program has logged its REST server, which settles which of the
    // two finds the port taken.
    BridgeProcess second(settings.options());
    ASSERT_TRUE(log_shows(second, "REST control API failed to bind 127.0.0.1:" + std::to_string(settings.rest_port) +
                                      ": Address already in use"));
    // A failed bind costs the second program its REST server only: it still answers bridge
    // commands and ends with exit status 0.
    EXPECT_TRUE(second.call("get_active_effects").contains("ok"));
    EXPECT_EQ(second.close_and_wait(), 0);
}

TEST(RestSettings, DisabledServersSayTheirLines) {
    RemoteSettings settings;
    settings.rest = false;
    settings.osc = false;
    BridgeProcess p(settings.options());
    EXPECT_TRUE(log_shows(p, "REST control API disabled via settings, not starting"));
    EXPECT_TRUE(log_shows(p, "OSC control server disabled via settings, not starting"));
    EXPECT_EQ(p.close_and_wait(), 0);
}

TEST(RestToken, BearerCheckComesFirstUnderApi) {
    RemoteSettings settings;
    settings.osc = false;
    // salt 00..0f, token "secret": sha256(salt ‖ "secret") worked out separately.
    settings.password_hash =
        "000102030405060708090a0b0c0d0e0f:67557c0d86179c45199f096d85b7aeb2b8b34bf423c403ba517f72bcc5913c4c";
    BridgeProcess p(settings.options());
    ASSERT_TRUE(log_shows(p, "REST control API started"));
    const std::string refused = "401 Invalid or missing bearer token";
    // The header is compared strictly: a lower-case scheme, a second space before the token or a
    // space after it is refused like a wrong token. The rows for /api/nothing and PUT show the
    // order of the checks: without a token both get 401, and the 404 of an unknown route appears
    // only once the token is right.
    struct Case {
        std::string method, path;
        std::vector<std::string> headers;
        std::string line;
    } cases[] = {
        {"GET", "/api/status", {}, refused},
        {"GET", "/api/brightness", {"-H", "Authorization: Bearer secret"}, R"(200 {"value":1.0})"},
        {"GET", "/api/brightness", {"-H", "Authorization: bearer secret"}, refused},
        {"GET", "/api/brightness", {"-H", "Authorization: Bearer  secret"}, refused},
        {"GET", "/api/brightness", {"-H", "Authorization: Bearer secret "}, refused},
        {"GET", "/api/brightness", {"-H", "Authorization: Bearer wrong"}, refused},
        {"GET", "/api/nothing", {}, refused},
        {"PUT", "/api/status", {}, refused},
        {"GET", "/api/nothing", {"-H", "Authorization: Bearer secret"}, "404 "},
    };
    for (const auto& c : cases) {
        const auto answer = curl(c.method, settings.base() + c.path, c.headers);
        EXPECT_EQ(answer.line(), c.line) << c.method << " " << c.path;
        if (answer.status == 401) {
            EXPECT_EQ(answer.header("Content-Type"), "text/plain; charset=utf-8");
            // The 401 carries no challenge header, so this looks for its absence.
            EXPECT_FALSE(answer.header("WWW-Authenticate"));
        }
    }
    // The page itself lies outside /api and needs no token; a POST to it gets the 405 of the
    // router instead of a 401.
    EXPECT_EQ(curl("GET", settings.base() + "/").status, 200);
    EXPECT_EQ(curl("POST", settings.base() + "/").status, 405);
    // Searched after all the requests, so the log has had the chance to record accepted as well as
    // refused headers; the token must appear in none of its lines.
    EXPECT_EQ(p.read_app_log().find("secret"), std::string::npos);
}

TEST(RestOrigin, PagesOfOtherOriginsCannotChangeTheShow) {
    RemoteSettings settings;
    settings.osc = false;
    BridgeProcess p(settings.options());
    ASSERT_TRUE(log_shows(p, "REST control API started"));
    const auto refused =
        curl("POST", settings.base() + "/api/brightness?value=0", {"-H", "Origin: http://evil.example"});
    EXPECT_EQ(refused.line(), "403 Forbidden: request made by a page of another origin");
    // GET routes act on the show too, and browsers commonly send no Origin with a plain cross-site
    // GET, so Sec-Fetch-Site has to be enough for a refusal.
    EXPECT_EQ(curl("GET", settings.base() + "/api/playback/stop", {"-H", "Sec-Fetch-Site: cross-site"}).status, 403);
    // The refused POST asked for 0, so 1.0 shows that it was stopped before it took effect. This
    // request has neither Origin nor Sec-Fetch-Site and is answered, as for any client that is not
    // a browser page.
    EXPECT_EQ(curl("GET", settings.base() + "/api/brightness").line(), R"(200 {"value":1.0})");
    // The server's own origin, port included, is let through, which the Live Control page needs
    // for its own requests.
    EXPECT_EQ(curl("POST", settings.base() + "/api/brightness?value=0.5",
                   {"-H", "Origin: http://127.0.0.1:" + std::to_string(settings.rest_port)})
                  .line(),
              R"(200 {"ok":true,"value":0.5})");
}

TEST(RestSettings, ServersEndWithTheProgram) {
    RemoteSettings settings;
    BridgeProcess p(settings.options());
    ASSERT_TRUE(log_shows(p, "REST control API started"));
    ASSERT_TRUE(log_shows(p, "OSC control server listening"));
    // A kept-alive connection does not hold the program up.
    glowmere::testing::RawHttpClient client(settings.rest_port);
    // One complete exchange leaves the connection open and idle, the state in which a server could
    // go on waiting for a next request while the program is meant to end.
    client.send_request("GET", "/api/brightness");
    ASSERT_TRUE(client.read_answer());
    EXPECT_EQ(p.signal_and_wait(SIGTERM), 0);
    EXPECT_TRUE(client.peer_closed());
}
