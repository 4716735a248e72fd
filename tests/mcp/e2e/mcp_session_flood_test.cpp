// A flood of initialize calls against the MCP server of the real program, in
// a network namespace of the test's own: the store of 64 sessions fills, the
// rest are refused with 503, and the client at work keeps its session.

#include <gtest/gtest.h>

#include "support/http_doors.hpp"

using namespace glowmere::test;
using glowmere::testing::RawHttpClient;

TEST(McpSessionFlood, TwoHundredRapidInitializeCallsLeaveTheWorkingSessionAlive) {
    auto ns = NetNamespace::create("sessions");
    if (!ns) GTEST_SKIP() << ns.error();
    HttpDoors doors;
    auto process = start_doors(**ns, doors);
    (*ns)->within([&] {
        RawHttpClient working(doors.mcp_port);
        auto init = mcp_post(working, kMcpInitialize);
        ASSERT_TRUE(init);
        const std::string session = init->header("Mcp-Session-Id").value_or("");
        ASSERT_EQ(session.size(), 36u);
        const std::string with_session = "Mcp-Session-Id: " + session + "\r\n";
        auto initialized = mcp_post(working, R"({"jsonrpc":"2.0","method":"notifications/initialized"})", with_session);
        ASSERT_TRUE(initialized);
        EXPECT_EQ(initialized->status, 202);

        // 63 more fit beside it; the store holds 64.
        int created = 0, refused = 0;
        RawHttpClient flood(doors.mcp_port);
        for (int i = 0; i < 200; ++i) {
            auto answer = mcp_post(flood, kMcpInitialize);
            ASSERT_TRUE(answer) << i;
            if (answer->status == 200) {
                ++created;
            } else {
                ++refused;
                EXPECT_EQ(answer->status, 503) << i;
                EXPECT_EQ(answer->body, "Service Unavailable: too many active sessions; try again when one has ended");
                EXPECT_FALSE(answer->header("Mcp-Session-Id"));
            }
        }
        EXPECT_EQ(created, 63);
        EXPECT_EQ(refused, 137);

        auto ping = mcp_post(working, R"({"jsonrpc":"2.0","id":2,"method":"ping"})", with_session);
        ASSERT_TRUE(ping);
        EXPECT_EQ(ping->status, 200);
        EXPECT_EQ(ping->body, R"({"jsonrpc":"2.0","id":2,"result":{}})");
        auto tools = mcp_post(working, R"({"jsonrpc":"2.0","id":3,"method":"tools/list"})", with_session);
        ASSERT_TRUE(tools);
        EXPECT_EQ(tools->status, 200);

        // Ending a session makes room for a new one at once.
        working.send("DELETE /mcp HTTP/1.1\r\nHost: 127.0.0.1\r\n" + with_session + "\r\n");
        auto deleted = working.read_answer();
        ASSERT_TRUE(deleted);
        EXPECT_EQ(deleted->status, 200);
        auto again = mcp_post(flood, kMcpInitialize);
        ASSERT_TRUE(again);
        EXPECT_EQ(again->status, 200);
    });
}
