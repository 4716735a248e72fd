/*
 * Drives a running MCP server over real sockets with hand-written HTTP requests and checks status
 * codes, headers, bodies and log lines. The fixture builds the services from a shared
 * configuration and an effect registry, starts the server on a task pool, and offers helpers that
 * send a request and read one answer. Most session tests first initialize, keep the Mcp-Session-Id
 * header from that answer and send it with later requests. Configuration and effects are put in
 * place before start(), and the server is stopped before its pool.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>

#include "effects/effect_registry.hpp"
#include "mcp/mcp_server.hpp"
#include "platform/task_pool.hpp"
#include "support/http_client.hpp"
#include "support/log_capture.hpp"
#include "util/log.hpp"

namespace glowmere::mcp {
namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;
using glowmere::testing::HttpAnswer;
using glowmere::testing::RawHttpClient;

constexpr std::string_view kInitialize =
    R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18","capabilities":{},)"
    R"("clientInfo":{"name":"t","version":"1"}}})";

// Shared setup for the server tests. A test calls start() itself rather than having it run in
// SetUp(), so that it can first change config or registry, begin a log capture or choose transport
// options.
class McpServerTest : public ::testing::Test {
protected:
    void start(TransportOptions options = {}) {
        operations::ServicesInit init;
        init.mcp_config = config;
        init.effect_registry = registry;
        services = operations::make_services(std::move(init));
        // Port 0 lets the system pick a free port, so tests can run beside other programs;
        // server->port() tells which one it was. The coroutine runs on the pool's threads while
        // get() blocks the test thread until startup has finished.
        server =
            asio::co_spawn(pool.executor(), McpServer::start(pool.executor(), services, 0, options), asio::use_future)
                .get();
        ASSERT_TRUE(server);
    }
    void TearDown() override {
        // server is null when a test never started it or startup failed.
        if (server) server->stop();
        // The pool's threads end before the server's objects go.
        pool.stop();
    }

    // Writes one HTTP/1.1 request by hand and reads one answer from the given connection. The
    // caller passes header lines that each end in CRLF; the empty line that closes the header
    // block is added here. Using the same client again sends the next request on the same
    // connection.
    HttpAnswer exchange(RawHttpClient& client, std::string_view method, std::string_view target, std::string headers,
                        std::string_view body = {}) {
        std::string text(method);
        text.append(" ").append(target).append(" HTTP/1.1\r\n").append(headers);
        // A POST states its length even when the body is empty. Other methods get the header just
        // when they have a body, so a test may supply its own without sending it twice.
        if (!body.empty() || method == "POST") text.append("Content-Length: " + std::to_string(body.size()) + "\r\n");
        text.append("\r\n").append(body);
        client.send(text);
        auto answer = client.read_answer();
        EXPECT_TRUE(answer);
        // A missing answer has already been recorded as a failure, and the default one lets the
        // test carry on without dereferencing an empty optional.
        return answer.value_or(HttpAnswer{});
    }
    HttpAnswer post(std::string_view body, std::string extra = {}) {
        // Each post opens its own connection, so what links one post to the next is the session
        // header in extra, not the socket.
        RawHttpClient client(server->port());
        return exchange(client, "POST", "/mcp",
                        "Host: localhost\r\nAccept: application/json, text/event-stream\r\n"
                        "Content-Type: application/json\r\n" +
                            extra,
                        body);
    }
    std::string initialize() {
        auto answer = post(kInitialize);
        EXPECT_EQ(answer.status, 200) << answer.body;
        // Falls back to an empty id if the header is missing; later requests with that id would
        // then fail their own checks.
        return answer.header("Mcp-Session-Id").value_or("");
    }

    project::SharedMcpConfig config = project::new_shared_mcp_config({});
    effects::EffectRegistry registry;
    platform::TaskPool pool{2};
    operations::ServicesHandle services;
    std::shared_ptr<McpServer> server;
};

TEST_F(McpServerTest, LogsItsStart) {
    // The capture has to exist before start(), because the line under test is written during
    // startup.
    log::ScopedCapture capture;
    start();
    ASSERT_EQ(capture.sink().records().size(), 1u);
    EXPECT_EQ(capture.sink().records()[0].target, "mcp");
    EXPECT_EQ(capture.sink().records()[0].message, "MCP server started on http://127.0.0.1:0/mcp (auth: none)");
}

// The hash is set through the config's lock before start(), which hands that config to the
// services. Having a hash there turns the "none" of the start line into "password".
TEST_F(McpServerTest, PasswordIsNamedInTheStartLine) {
    (*config->lock())->password_hash = "00:00";
    log::ScopedCapture capture;
    start();
    EXPECT_EQ(capture.sink().records().at(0).message, "MCP server started on http://127.0.0.1:0/mcp (auth: password)");
}

TEST_F(McpServerTest, TakenPortIsLogged) {
    start();
    // Capturing begins after the first server is up, so its start line is not recorded and the
    // bind error is the single record expected.
    log::ScopedCapture capture;
    // The first server still holds this port, so the second start on it must yield a null server
    // and an error record rather than throw through get().
    const std::uint16_t taken = server->port();
    auto second =
        asio::co_spawn(pool.executor(), McpServer::start(pool.executor(), services, taken), asio::use_future).get();
    EXPECT_FALSE(second);
    ASSERT_EQ(capture.sink().records().size(), 1u);
    EXPECT_EQ(capture.sink().records()[0].level, log::Level::Error);
    EXPECT_EQ(capture.sink().records()[0].message,
              "MCP server failed to bind port " + std::to_string(taken) + ": Address already in use");
}

TEST_F(McpServerTest, PathsOutsideMcpAreNotFoundBehindTheGuards) {
    start();
    RawHttpClient client(server->port());
    // A trailing slash, deeper segments and a query all count as the MCP endpoint, while /mcpx
    // does not: a bare prefix match on /mcp would wrongly let it in.
    for (const char* path : {"/mcp/", "/mcp/anything/more", "/mcp?x=1"}) {
        // Reaches the transport: a GET without a session.
        auto answer = exchange(client, "GET", path, "Host: localhost\r\nAccept: text/event-stream\r\n");
        EXPECT_EQ(answer.status, 400) << path;
        EXPECT_EQ(answer.body, "Bad Request: Session ID is required") << path;
    }
    EXPECT_EQ(exchange(client, "GET", "/other", "Host: localhost\r\n").status, 404);
    EXPECT_EQ(exchange(client, "GET", "/mcpx", "Host: localhost\r\n").status, 404);
    // The Host check comes before the path lookup: the same unknown path gave 404 with a local
    // host and gives 403 here.
    auto foreign = exchange(client, "GET", "/other", "Host: evil.example\r\n");
    EXPECT_EQ(foreign.status, 403);
    EXPECT_EQ(foreign.body, "Forbidden: invalid Host header");
}

TEST_F(McpServerTest, ForeignOriginIsRefused) {
    start();
    const std::string id = initialize();
    // Scheme and port may vary as long as the host is local, including the bracketed IPv6 form.
    // The valid session matters, since without it a ping would be refused for another reason.
    for (const char* origin : {"http://localhost:5173", "https://127.0.0.1", "http://[::1]:80"})
        EXPECT_EQ(post(R"({"jsonrpc":"2.0","id":2,"method":"ping"})",
                       "Mcp-Session-Id: " + id + "\r\nOrigin: " + origin + "\r\n")
                      .status,
                  200)
            << origin;
    // One of these hosts merely begins with "localhost", so the whole host has to be compared. The
    // literal "null" and an origin with an empty host are refused as well.
    for (const char* origin : {"http://evil.example", "null", "http://localhost.evil.example", "file://"}) {
        auto answer = post(R"({"jsonrpc":"2.0","id":2,"method":"ping"})",
                           "Mcp-Session-Id: " + id + "\r\nOrigin: " + origin + "\r\n");
        EXPECT_EQ(answer.status, 403) << origin;
        EXPECT_EQ(answer.body, "Forbidden: Origin is not allowed") << origin;
    }
}

TEST_F(McpServerTest, NotificationsAreAcceptedWithoutAnswer) {
    start();
    const std::string id = initialize();
    auto answer = post(R"({"jsonrpc":"2.0","method":"notifications/initialized"})", "Mcp-Session-Id: " + id + "\r\n");
    EXPECT_EQ(answer.status, 202);
    EXPECT_EQ(answer.body, "");
}

TEST_F(McpServerTest, BadBodiesAreJsonRpcErrors) {
    start();
    // No session header is sent, yet the answer is the parse error, so the body is parsed before a
    // session is demanded. The id is null because none could be read.
    auto answer = post("{nope");
    EXPECT_EQ(answer.status, 400);
    EXPECT_EQ(answer.body.find(R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error: )"), 0u)
        << answer.body;
    EXPECT_EQ(post(R"({"jsonrpc":"2.0","id":1,"method":"ping"})").body, "Bad Request: Session ID is required");
}

TEST_F(McpServerTest, EventStreamAnnouncesRetryKeepsAliveAndEndsWithTheSession) {
    // A short keep-alive interval lets two comments arrive soon after the stream opens.
    start(TransportOptions{.keep_alive = 50ms});
    const std::string id = initialize();
    RawHttpClient stream(server->port());
    stream.send("GET /mcp HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: text/event-stream\r\nMcp-Session-Id: " + id +
                "\r\n\r\n");
    // Each piece travels as one chunk: "3\r\n:\n\n\r\n" is one keep-alive comment.
    const std::string keep_alive = "3\r\n:\n\n\r\n";
    std::string seen;
    // Reads pile up in seen because a read may end in the middle of a chunk. The loop is bounded,
    // so a silent server leads to a failed check instead of a hang.
    for (int i = 0; i < 100 && seen.find(keep_alive + keep_alive) == std::string::npos; ++i)
        seen += stream.read_some(200);
    EXPECT_NE(seen.find("Content-Type: text/event-stream"), std::string::npos) << seen;
    EXPECT_NE(seen.find("retry: 3000\n\n"), std::string::npos) << seen;
    // Chunk sizes are hexadecimal: "retry: 3000" is 11 bytes and its two newlines make 13, hence
    // d. The joined string also proves that the keep-alives follow the retry line directly.
    EXPECT_NE(seen.find("d\r\nretry: 3000\n\n\r\n" + keep_alive + keep_alive), std::string::npos) << seen;

    // The delete needs a second connection, as the first one is still busy with the open stream.
    RawHttpClient other(server->port());
    auto deleted = exchange(other, "DELETE", "/mcp", "Host: localhost\r\nMcp-Session-Id: " + id + "\r\n");
    EXPECT_EQ(deleted.status, 200);
    // The stream ends (last chunk) and the session is gone.
    std::string rest;
    for (int i = 0; i < 50 && rest.find("0\r\n\r\n") == std::string::npos; ++i) rest += stream.read_some(100);
    EXPECT_NE(rest.find("0\r\n\r\n"), std::string::npos);
    EXPECT_EQ(exchange(other, "DELETE", "/mcp", "Host: localhost\r\nMcp-Session-Id: " + id + "\r\n").status, 404);
}

TEST_F(McpServerTest, SessionStoreIsCapped) {
    // Every session counts as idle at once here, so the least recently used gives way.
    start(TransportOptions{.max_sessions = 3, .session_idle_before_drop = 0s});
    // With a cap of 3, the fourth initialize has to push a session out. That is first, the one
    // unused for longest, so its ping below gets 404 while the store still holds 3.
    const std::string first = initialize();
    for (int i = 0; i < 3; ++i) initialize();
    EXPECT_EQ(server->transport().sessions().size(), 3u);
    auto answer = post(R"({"jsonrpc":"2.0","id":2,"method":"ping"})", "Mcp-Session-Id: " + first + "\r\n");
    EXPECT_EQ(answer.status, 404);
    EXPECT_EQ(answer.body, "Not Found: Session not found");
}

TEST_F(McpServerTest, AFullStoreOfSessionsInUseRefusesInitializeWith503) {
    // The idle time keeps its default here, so the three fresh sessions do not count as idle and
    // none may be dropped for a newcomer.
    start(TransportOptions{.max_sessions = 3});
    std::vector<std::string> working;
    for (int i = 0; i < 3; ++i) working.push_back(initialize());
    for (int i = 0; i < 5; ++i) {
        const auto refused = post(kInitialize);
        EXPECT_EQ(refused.status, 503);
        EXPECT_EQ(refused.body, "Service Unavailable: too many active sessions; try again when one has ended");
        EXPECT_FALSE(refused.header("Mcp-Session-Id"));
    }
    // The refused attempts must not have cost the existing sessions their place.
    for (const auto& id : working) {
        auto answer = post(R"({"jsonrpc":"2.0","id":2,"method":"ping"})", "Mcp-Session-Id: " + id + "\r\n");
        EXPECT_EQ(answer.status, 200) << answer.body;
    }
}

TEST_F(McpServerTest, AToolBodyThatThrowsIsAnInternalErrorOnTheSession) {
    // An effect whose construction fails unexpectedly: the tool that makes
    // it throws inside its body.
    effects::effect_registry_insert(registry, "unbuildable", []() -> effects::EffectPtr {
        throw std::runtime_error("effect construction failed");
    });
    start();
    const std::string id = initialize();
    const std::string session = "Mcp-Session-Id: " + id + "\r\n";
    auto answer = post(R"({"jsonrpc":"2.0","id":7,"method":"tools/call","params":{"name":"get_effect_parameters",)"
                       R"("arguments":{"effect_id":"unbuildable"}}})",
                       session);
    // The failure is carried inside the JSON-RPC body under the request's id 7, so the HTTP status
    // stays 200 and the session header is still sent.
    EXPECT_EQ(answer.status, 200) << answer.body;
    EXPECT_EQ(answer.header("Content-Type"), "application/json");
    EXPECT_EQ(answer.header("Mcp-Session-Id"), id);
    EXPECT_EQ(answer.body,
              R"({"jsonrpc":"2.0","id":7,"error":{"code":-32603,"message":"effect construction failed"}})");
    // The session and the server go on.
    answer = post(R"({"jsonrpc":"2.0","id":8,"method":"ping"})", session);
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body, R"({"jsonrpc":"2.0","id":8,"result":{}})");
}

TEST_F(McpServerTest, OtherMethodsAreNotAllowed) {
    start();
    RawHttpClient client(server->port());
    // The length is given by hand because exchange() adds none for a PUT without a body.
    auto answer = exchange(client, "PUT", "/mcp", "Host: localhost\r\nContent-Length: 0\r\n");
    EXPECT_EQ(answer.status, 405);
    EXPECT_EQ(answer.header("Allow"), "GET, POST, DELETE");
}

}  // namespace
}  // namespace glowmere::mcp
