// The MCP server of the real program, driven with curl and with the MCP
// TypeScript SDK's own client: what a client sees byte for byte.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "control/e2e/control_e2e_support.hpp"
#include "project/token_hash.hpp"
#include "support/run_program.hpp"

using namespace glowmere::test;
using json = nlohmann::json;

namespace {

// The client script lies next to the fixtures directory, under mcp/client. The macro must not end
// in a slash, or parent_path() would strip just that slash and stay inside the fixtures.
const std::filesystem::path kClientDir = std::filesystem::path(GLOWMERE_FIXTURES_DIR).parent_path() / "mcp" / "client";
// A POST has to accept both types, or the server answers 406 before it looks at the body.
const std::string kAccept = "Accept: application/json, text/event-stream";
const std::string kJson = "Content-Type: application/json";
const std::string kInitialize =
    R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18","capabilities":{},)"
    R"("clientInfo":{"name":"curl","version":"1"}}})";

// The settings a test may change before the program starts. The port is picked when the struct is
// created, and an empty hash means that no password is asked for.
struct McpSettings {
    std::uint16_t port = free_port(SOCK_STREAM);
    std::string password_hash;

    BridgeProcess::Options options() const {
        BridgeProcess::Options o;
        // The text is fixed at the moment options() is called and copied into the hook below, so
        // later changes to the settings don't reach a program that was already given its options.
        const std::string text = json{{"enabled", true}, {"port", port}, {"password_hash", password_hash}}.dump(2);
        o.before_start = [text](const std::filesystem::path& dir) {
            std::filesystem::create_directories(dir);
            // The temporary stream is destroyed at the end of this statement, which flushes and
            // closes the file before the hook returns.
            std::ofstream(dir / "mcp.json") << text;
        };
        return o;
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port) + "/mcp"; }
};

// Nothing is started in SetUp: a test first sets a password or occupies the port, and then
// launches the program itself. Each test gets its own settings and process, so no session carries
// over.
class McpThroughTheProgram : public ::testing::Test {
protected:
    // The expected log line contains the port and the kind of login, so it also proves that the
    // program took up the written settings. A failed ASSERT leaves this function but not the
    // calling test.
    void start() {
        process = std::make_unique<BridgeProcess>(settings.options());
        ASSERT_TRUE(log_shows(*process, "MCP server started on http://127.0.0.1:" + std::to_string(settings.port) +
                                            "/mcp (auth: " + (settings.password_hash.empty() ? "none" : "password") +
                                            ")"))
            << process->read_app_log();
    }
    // Sends a body with the two headers a valid request needs. Further curl arguments go after
    // them, so a test can add a session, a token or another Host without repeating the rest.
    CurlAnswer post(const std::string& body, std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {"-H", kAccept, "-H", kJson, "--data-binary", body};
        args.insert(args.end(), extra.begin(), extra.end());
        return curl("POST", settings.url(), args);
    }
    std::string initialize() {
        const auto answer = post(kInitialize);
        EXPECT_EQ(answer.status, 200) << answer.body;
        return answer.header("Mcp-Session-Id").value_or("");
    }
    // Sends a request inside a session. The id has to come from the Mcp-Session-Id header of an
    // earlier initialize answer.
    CurlAnswer call(const std::string& session, const std::string& body) {
        return post(body, {"-H", "Mcp-Session-Id: " + session});
    }

    McpSettings settings;
    std::unique_ptr<BridgeProcess> process;
};

TEST_F(McpThroughTheProgram, TransportAnswers) {
    start();
    // No session is opened in this test, so each request stops at one particular check. The body
    // "{}" is no valid call either, yet the answers name the headers, which shows that those are
    // checked first.
    const std::string url = settings.url();
    EXPECT_EQ(curl("POST", url, {"-H", kJson, "--data-binary", "{}"}).line(),
              "406 Not Acceptable: Client must accept both application/json and text/event-stream");
    EXPECT_EQ(curl("GET", url, {"-H", "Accept: application/json"}).line(),
              "406 Not Acceptable: Client must accept text/event-stream");
    EXPECT_EQ(curl("POST", url, {"-H", kAccept, "-H", "Content-Type: text/plain", "--data-binary", "{}"}).line(),
              "415 Unsupported Media Type: Content-Type must be application/json");
    EXPECT_EQ(curl("GET", url, {"-H", "Accept: text/event-stream"}).line(), "400 Bad Request: Session ID is required");
    EXPECT_EQ(curl("DELETE", url).line(), "400 Bad Request: Session ID is required");
    EXPECT_EQ(post(R"({"jsonrpc":"2.0","id":1,"method":"ping"})").line(), "400 Bad Request: Session ID is required");
    // A session id that is well formed but was never handed out gives 404, while no id at all
    // gives 400. A client can thus tell an ended session from a forgotten header.
    EXPECT_EQ(post(R"({"jsonrpc":"2.0","id":1,"method":"ping"})",
                   {"-H", "Mcp-Session-Id: 00000000-0000-4000-8000-000000000000"})
                  .line(),
              "404 Not Found: Session not found");
    // initialize needs no session, so the unsupported version is what stops this request.
    EXPECT_EQ(post(kInitialize, {"-H", "MCP-Protocol-Version: 1999-01-01"}).line(),
              "400 Bad Request: Unsupported MCP-Protocol-Version: 1999-01-01");
}

TEST_F(McpThroughTheProgram, SessionAndMethods) {
    start();
    const auto init = post(kInitialize);
    ASSERT_EQ(init.status, 200) << init.body;
    EXPECT_EQ(init.header("Content-Type"), "application/json");
    const std::string session = init.header("Mcp-Session-Id").value_or("");
    // 36 characters is the length of a UUID in text form: 32 hex digits and four hyphens.
    ASSERT_EQ(session.size(), 36u);
    const json result = json::parse(init.body);
    EXPECT_EQ(result["id"], 1);
    // The server answers with the version the client asked for in kInitialize.
    EXPECT_EQ(result["result"]["protocolVersion"], "2025-06-18");
    EXPECT_EQ(result["result"]["capabilities"], json::parse(R"({"tools":{}})"));
    EXPECT_EQ(result["result"]["serverInfo"], json::parse(R"({"name":"glowmere-studio","version":"0.1.0"})"));

    // A message without an id is a notification: it is accepted with 202 and gets no JSON-RPC
    // reply.
    EXPECT_EQ(call(session, R"({"jsonrpc":"2.0","method":"notifications/initialized"})").status, 202);
    EXPECT_EQ(call(session, R"({"jsonrpc":"2.0","id":2,"method":"ping"})").line(),
              R"(200 {"jsonrpc":"2.0","id":2,"result":{}})");
    // Errors in the JSON-RPC layer still come with HTTP status 200; the code inside the body tells
    // them apart. -32602 stands for invalid parameters.
    EXPECT_EQ(call(session, R"({"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"name":"nope","arguments":{}}})")
                  .line(),
              R"(200 {"jsonrpc":"2.0","id":3,"error":{"code":-32602,"message":"tool not found"}})");
    // -32601 is "method not found", and the message is simply the method name that was sent.
    EXPECT_EQ(call(session, R"({"jsonrpc":"2.0","id":4,"method":"foo/bar"})").line(),
              R"(200 {"jsonrpc":"2.0","id":4,"error":{"code":-32601,"message":"foo/bar"}})");
    // The id is returned in the type it came in, here a string.
    EXPECT_EQ(call(session, R"({"jsonrpc":"2.0","id":"p","method":"prompts/get"})").line(),
              R"(200 {"jsonrpc":"2.0","id":"p","error":{"code":-32601,"message":"prompts/get"}})");
    // The tool name is valid here, so the error comes from the "task" member alone.
    EXPECT_EQ(
        call(session, R"({"jsonrpc":"2.0","id":5,"method":"tools/call","params":{"name":"list_effects","task":{}}})")
            .line(),
        R"(200 {"jsonrpc":"2.0","id":5,"error":{"code":-32602,"message":"Tool does not support task-based invocation"}})");
    const json tools = json::parse(call(session, R"({"jsonrpc":"2.0","id":6,"method":"tools/list"})").body);
    ASSERT_EQ(tools["result"]["tools"].size(), 36u);
    EXPECT_EQ(tools["result"]["tools"][0]["name"], "add_device");
    // Without a cursor the client knows that all 36 tools came in one page.
    EXPECT_FALSE(tools["result"].contains("nextCursor"));

    // DELETE ends the session, so the same ping that worked before is now answered like one with
    // an unknown id.
    EXPECT_EQ(curl("DELETE", settings.url(), {"-H", "Mcp-Session-Id: " + session}).status, 200);
    EXPECT_EQ(call(session, R"({"jsonrpc":"2.0","id":7,"method":"ping"})").line(), "404 Not Found: Session not found");
}

TEST_F(McpThroughTheProgram, HostGuard) {
    start();
    const std::string port = std::to_string(settings.port);
    // A ping without a session tells the two outcomes apart: 403 means the Host check stopped it,
    // 400 means it got through to the transport.
    const std::string ping = R"({"jsonrpc":"2.0","id":1,"method":"ping"})";
    // The upper-case entry carries the right port and is still refused, while the lower-case form
    // passes below: the name is compared case-sensitively.
    for (const std::string& host :
         std::vector<std::string>{"evil.example", "LOCALHOST:" + port, "192.168.1.20:" + port}) {
        EXPECT_EQ(post(ping, {"-H", "Host: " + host}).line(), "403 Forbidden: invalid Host header") << host;
        EXPECT_TRUE(
            log_shows(*process, "[WARN] [mcp] MCP rejected request with disallowed Host header: '" + host + "'"));
    }
    // For curl, a header name with nothing after the colon means "leave this header out". The
    // server treats the absent Host as an empty one, as the log line shows.
    EXPECT_EQ(post(ping, {"-H", "Host:"}).line(), "403 Forbidden: invalid Host header");
    EXPECT_TRUE(log_shows(*process, "MCP rejected request with disallowed Host header: ''"));
    // Loopback names pass on to the transport (which wants a session here).
    for (const std::string& host :
         std::vector<std::string>{"localhost", "localhost:" + port, "[::1]:" + port, "127.0.0.1"})
        EXPECT_EQ(post(ping, {"-H", "Host: " + host}).line(), "400 Bad Request: Session ID is required") << host;
    // Outside /mcp: not found, but only behind the guard.
    const std::string other = "http://127.0.0.1:" + port + "/other";
    // The body is empty, so nothing follows the space after the status.
    EXPECT_EQ(curl("GET", other).line(), "404 ");
    // The same path with a foreign Host gives 403 instead of 404, so the guard runs before the
    // path is looked at.
    EXPECT_EQ(curl("GET", other, {"-H", "Host: evil.example"}).line(), "403 Forbidden: invalid Host header");
}

TEST_F(McpThroughTheProgram, BearerCheck) {
    // This has to come before start(), which writes the settings file. The program is given the
    // hash, not the password itself.
    settings.password_hash = *glowmere::project::make_token_hash("s3cret", glowmere::project::kMcpPasswordSaltBytes);
    start();
    const auto missing = post(kInitialize);
    EXPECT_EQ(missing.line(), "401 Missing or empty Bearer token");
    // The challenge header comes with the answer to a request without a token. A wrong token also
    // gets 401, but without this header.
    EXPECT_EQ(missing.header("WWW-Authenticate"), "Bearer realm=\"Glowmere MCP\"");
    const auto wrong = post(kInitialize, {"-H", "Authorization: Bearer nope"});
    EXPECT_EQ(wrong.line(), "401 Invalid Bearer token");
    EXPECT_FALSE(wrong.header("WWW-Authenticate").has_value());
    // The scheme name is accepted in lower case too.
    EXPECT_EQ(post(kInitialize, {"-H", "Authorization: bearer s3cret"}).status, 200);
    // The token never reaches the log.
    EXPECT_EQ(process->read_app_log().find("s3cret"), std::string::npos);
}

TEST_F(McpThroughTheProgram, TakenPortIsLoggedAndTheProgramRunsOn) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Address and port have to be in network byte order, hence htonl and htons.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(settings.port);
    // The picked port is held reserved (bound, with SO_REUSEADDR) for the test:
    // a second bind must say the same to share it.
    const int on = 1;
    ASSERT_EQ(::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on), 0);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Listening is what makes the port taken: on Linux two sockets with SO_REUSEADDR may share a
    // port as long as neither listens. It has to happen before the program is launched.
    ASSERT_EQ(::listen(fd, 1), 0);
    // start() can't be used here, since it demands the log line of a successful start.
    process = std::make_unique<BridgeProcess>(settings.options());
    EXPECT_TRUE(log_shows(*process, "[ERROR] [mcp] MCP server failed to bind port " + std::to_string(settings.port) +
                                        ": Address already in use"))
        << process->read_app_log();
    // A call over the program's other interface still gets an answer, so the failed bind stops the
    // MCP server alone.
    EXPECT_TRUE(process->call("get_master_brightness", json::object()).contains("ok"));
    ::close(fd);
}

TEST_F(McpThroughTheProgram, TypeScriptSdkClient) {
    // Node and the SDK are optional on a test machine, so the test is skipped without them instead
    // of failing.
    if (glowmere::testing::find_program("node").empty()) GTEST_SKIP() << "node is not installed";
    if (!std::filesystem::exists(kClientDir / "node_modules" / "@modelcontextprotocol" / "sdk"))
        GTEST_SKIP() << "@modelcontextprotocol/sdk is not installed (scripts/bootstrap.sh installs it)";
    settings.password_hash = *glowmere::project::make_token_hash("s3cret", glowmere::project::kMcpPasswordSaltBytes);
    start();
    // The script gets the URL and the password as arguments and prints one JSON summary of all it
    // saw. The checks below read that summary, so the exit status is tested before the output is
    // parsed.
    const auto run = glowmere::testing::run_program(
        {"node", (kClientDir / "mcp_client.mjs").string(), settings.url(), "s3cret"}, std::chrono::seconds(60));
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const json summary = json::parse(run.out);
    // The client reports its own trouble under "failure", which is shown here before other checks
    // fail for the same reason.
    ASSERT_FALSE(summary.contains("failure")) << summary["failure"];
    EXPECT_EQ(summary["serverInfo"], json::parse(R"({"name":"glowmere-studio","version":"0.1.0"})"));
    EXPECT_EQ(summary["capabilities"], json::parse(R"({"tools":{}})"));
    // The SDK asks for its newest version, which this server speaks too.
    EXPECT_EQ(summary["protocolVersion"], "2025-11-25");
    const std::string instructions = summary["instructions"];
    // The size counts bytes, not characters: the dash after "Server" takes three of them in UTF-8.
    EXPECT_EQ(instructions.size(), 618u);
    // rfind with position 0 can match at the very start only, so this is a prefix test.
    EXPECT_EQ(instructions.rfind("GlowmereStudio MCP Server \xE2\x80\x94 ", 0), 0u);

    std::ifstream golden_file(std::string(GLOWMERE_FIXTURES_DIR) + "/mcp/tools_list.json");
    const json golden = json::parse(golden_file);
    // The size is settled first because the loop below indexes all 36 entries. Tools are compared
    // by position, so a change of order fails just like a change of content.
    ASSERT_EQ(summary["tools"].size(), 36u);
    for (std::size_t i = 0; i < 36; ++i) EXPECT_EQ(summary["tools"][i], golden[i]) << golden[i]["name"];

    EXPECT_EQ(summary["unknownTool"]["code"], -32602);
    EXPECT_EQ(summary["terminated"], true);
    // The DELETE ended the session on the server too.
    const std::string session = summary["sessionId"];
    // The token has to go along, or the request would end with 401 and say nothing about the
    // session.
    EXPECT_EQ(post(R"({"jsonrpc":"2.0","id":1,"method":"ping"})",
                   {"-H", "Authorization: Bearer s3cret", "-H", "Mcp-Session-Id: " + session})
                  .line(),
              "404 Not Found: Session not found");
}

}  // namespace
