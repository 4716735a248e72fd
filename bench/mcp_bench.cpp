// MCP server round trips per second over loopback HTTP, through the real
// transport, guards and dispatch (no password set):
//  - tools/list on one session (the cached catalogue text, 36 tools);
//  - tools/call of list_effects on one session (reading, frame, body, reply);
//  - ping from 50 sessions at once, one client thread each (sessions share
//    the store and the task pool; the ratio to the single session shows how
//    the server spreads them).
// Each request is a full POST with its JSON answer on a kept-alive connection.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>

#include "mcp/mcp_server.hpp"
#include "platform/task_pool.hpp"
#include "support/http_client.hpp"

using namespace glowmere;
namespace asio = boost::asio;

namespace {

struct Server {
    Server() {
        services = operations::make_services(operations::ServicesInit{});
        server = asio::co_spawn(pool.executor(), mcp::McpServer::start(pool.executor(), services, 0), asio::use_future)
                     .get();
    }
    ~Server() { server->stop(); }
    platform::TaskPool pool{4};
    operations::ServicesHandle services;
    std::shared_ptr<mcp::McpServer> server;
};

Server& server() {
    static Server s;
    return s;
}

class Session {
public:
    Session() : client_(server().server->port()) {
        const auto answer =
            post(R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2025-03-26",)"
                 R"("capabilities":{},"clientInfo":{"name":"bench","version":"1"}}})");
        if (answer) id_ = answer->header("Mcp-Session-Id").value_or("");
    }
    bool ok() const { return !id_.empty(); }

    std::optional<testing::HttpAnswer> post(const std::string& body) {
        std::string text =
            "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: application/json, text/event-stream\r\n"
            "Content-Type: application/json\r\nContent-Length: " +
            std::to_string(body.size()) + "\r\n";
        if (!id_.empty()) text += "Mcp-Session-Id: " + id_ + "\r\n";
        text += "\r\n" + body;
        client_.send(text);
        return client_.read_answer();
    }

private:
    testing::RawHttpClient client_;
    std::string id_;
};

void round_trips(benchmark::State& state, const std::string& body) {
    Session session;
    if (!session.ok()) {
        state.SkipWithError("initialize failed");
        return;
    }
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto answer = session.post(body);
        if (!answer || answer->status != 200) {
            state.SkipWithError("request failed");
            return;
        }
        bytes += answer->body.size();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["answer_bytes"] =
        benchmark::Counter(static_cast<double>(bytes) / static_cast<double>(state.iterations()));
}

void BM_ToolsList(benchmark::State& state) { round_trips(state, R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})"); }
BENCHMARK(BM_ToolsList)->UseRealTime();

void BM_ToolCallListEffects(benchmark::State& state) {
    round_trips(state,
                R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"list_effects","arguments":{}}})");
}
BENCHMARK(BM_ToolCallListEffects)->UseRealTime();

void BM_Ping(benchmark::State& state) { round_trips(state, R"({"jsonrpc":"2.0","id":1,"method":"ping"})"); }
BENCHMARK(BM_Ping)->UseRealTime();
BENCHMARK(BM_Ping)->Threads(50)->UseRealTime();

}  // namespace
