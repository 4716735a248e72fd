// start_advatek_discovery through the real program, with fake Mk1/Mk2 and
// Mk3 controllers across a veth pair: broadcast to 49150 and multicast on
// 49151 on real interfaces.

#include <gtest/gtest.h>

#include "discovery/e2e/discovery_e2e_support.hpp"
#include "support/discovery_fakes.hpp"

namespace glowmere::test {
namespace {

TEST(AdvatekDiscoveryE2E, ListsBothGenerationsWithTheirRecords) {
    NamespacePairSetup pair;
    const std::string why_not = pair.make();
    if (!why_not.empty()) GTEST_SKIP() << why_not;
    FakeAdvatekControllers fakes(*pair.peers);
    auto program = start_program_in(*pair.program);

    const auto answer = program->call("start_advatek_discovery",
                                      {{"bindIp", "10.0.0.1"}, {"broadcastAddr", "10.0.0.255"}, {"timeoutMs", 500}});
    const std::string line = program->last_line();
    fakes.stop();
    EXPECT_NE(line.find(std::string(R"("ok":)") + std::string(FakeAdvatekControllers::kExpectedJson) + "}"),
              std::string::npos)
        << line;
    EXPECT_EQ(fakes.mk12_requests().size(), 1u);
    EXPECT_EQ(fakes.mk3_requests().size(), 1u);
    const std::string log = program->read_app_log();
    EXPECT_NE(log.find("[INFO] [advatek] Advatek discovery finished: 3 controller(s) found"), std::string::npos) << log;
}

TEST(AdvatekDiscoveryE2E, ArgumentsAreCheckedByTheDispatcher) {
    auto ns = NetNamespace::create("advargs");
    if (!ns) GTEST_SKIP() << ns.error();
    auto program = start_program_in(**ns);
    const auto missing = program->call("start_advatek_discovery", nlohmann::json::object());
    ASSERT_TRUE(missing.contains("error")) << missing.dump();
    EXPECT_NE(missing["error"].get<std::string>().find("bindIp"), std::string::npos) << missing.dump();
    const auto wrong = program->call("start_artnet_discovery", {{"bindIp", "10.0.0.1"}, {"timeoutMs", -1}});
    ASSERT_TRUE(wrong.contains("error")) << wrong.dump();
    EXPECT_NE(wrong["error"].get<std::string>().find("timeoutMs"), std::string::npos) << wrong.dump();
    // No controller, a name that is no interface address: the Mk3 pass fails,
    // the command still answers with the (empty) list.
    const auto none = program->call("start_advatek_discovery", {{"bindIp", "stage-lan"}, {"timeoutMs", 0}});
    EXPECT_EQ(none["ok"], nlohmann::json::array()) << none.dump();
    EXPECT_NE(program->read_app_log().find("[WARN] [advatek] Advatek discovery pass failed: Invalid interface IP "
                                           "'stage-lan': invalid IPv4 address syntax"),
              std::string::npos);
}

}  // namespace
}  // namespace glowmere::test
