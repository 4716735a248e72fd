// The stdio bridge of the real program: calls, shell requests, bad lines,
// and how the process ends.

#include <signal.h>

#include "bridge_test_support.hpp"

using glowmere::test::BridgeProcess;
using nlohmann::json;

TEST(BridgeProtocol, GreetAnswersWithTheGivenIdAndEndOfInputEndsWithStatusZero) {
    BridgeProcess::Options quiet;
    quiet.arguments = {"--quiet"};  // no start-up block on standard error
    BridgeProcess p(quiet);
    json answer = p.call("greet", {{"name", "Ada"}});
    EXPECT_EQ(answer, (json{{"id", 1}, {"ok", "Hallo, Ada! Willkommen bei Glowmere Studio."}}));

    // Any JSON value serves as the id and comes back unchanged.
    p.send_line(R"({"id":{"k":["x",2]},"cmd":"greet","args":{"name":"Bo"}})");
    json nested = p.wait_for_answer(json{{"k", {"x", 2}}});
    EXPECT_EQ(nested["ok"], "Hallo, Bo! Willkommen bei Glowmere Studio.");

    EXPECT_EQ(p.close_and_wait(), 0);
    EXPECT_EQ(p.stderr_text(), "");
}

TEST(BridgeProtocol, LinesThatAreNotObjectsGetAnErrorAndTheBridgeGoesOn) {
    BridgeProcess p;
    for (const char* line : {"[1,2]", "not json", "\"text\""}) {
        p.send_line(line);
        auto message = p.read_message();
        ASSERT_TRUE(message.has_value()) << line;
        ASSERT_EQ(message->size(), 1u) << message->dump();
        EXPECT_TRUE((*message)["error"].is_string()) << line;
    }
    // A cut-off object whose id was read whole is answered under that id.
    p.send_line("{\"id\":1,\"cmd\":\"greet\"");
    auto cut = p.read_message();
    ASSERT_TRUE(cut.has_value());
    ASSERT_EQ(cut->size(), 2u) << cut->dump();
    EXPECT_EQ((*cut)["id"], 1);
    EXPECT_TRUE((*cut)["error"].is_string());
    // Blank lines are passed over.
    p.send_line("");
    EXPECT_EQ(p.call("greet", {{"name", "C"}})["ok"], "Hallo, C! Willkommen bei Glowmere Studio.");
    // A message that is neither a call nor a shell request.
    p.send_line(R"({"id":9,"what":"x"})");
    EXPECT_TRUE(p.wait_for_answer(9)["error"].is_string());
}

TEST(BridgeProtocol, OpenChannelNumbersChannelsAndUnknownShellRequestsAreRefused) {
    BridgeProcess p;
    json first = p.shell({{"shell", "open_channel"}});
    json second = p.shell({{"shell", "open_channel"}});
    ASSERT_TRUE(first["ok"].is_number_unsigned());
    EXPECT_NE(first["ok"], second["ok"]);
    json unknown = p.shell({{"shell", "resize_window"}});
    EXPECT_EQ(unknown["error"], "unknown shell request `resize_window`");
}

TEST(BridgeProtocol, WithoutStdioTheProgramRunsUntilSigtermAndEndsWithStatusZero) {
    BridgeProcess::Options options;
    options.stdio = false;
    BridgeProcess p(options);
    ASSERT_TRUE(glowmere::test::wait_for_startup(p));
    // Nothing is ever written on standard output without the bridge.
    EXPECT_FALSE(p.read_message(std::chrono::milliseconds(50)).has_value());
    EXPECT_EQ(p.signal_and_wait(SIGTERM), 0);
}

TEST(BridgeProtocol, SigintEndsTheBridgeWithStatusZero) {
    BridgeProcess p;
    ASSERT_TRUE(glowmere::test::wait_for_startup(p));
    EXPECT_EQ(p.signal_and_wait(SIGINT), 0);
}
