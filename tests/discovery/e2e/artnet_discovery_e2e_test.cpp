// start_artnet_discovery through the real program: a fake node on another
// loopback address, and OLA's olad as a real Art-Net peer in a namespace of
// its own.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "discovery/e2e/discovery_e2e_support.hpp"
#include "support/discovery_fakes.hpp"
#include "support/temp_dir.hpp"
#include "support/udp_peer.hpp"

namespace glowmere::test {
namespace {

TEST(ArtNetDiscoveryE2E, ListsAFakeNodeOn127002MergesItsRepliesAndNotItself) {
    auto ns = NetNamespace::create("artdisc");
    if (!ns) GTEST_SKIP() << ns.error();
    auto program = start_program_in(**ns);
    ASSERT_TRUE(wait_for_log_line(*program, kListeningLine)) << program->read_app_log();

    // The fake node hears the loopback broadcast (a socket bound to the
    // broadcast address gets only that) and answers from 127.0.0.2, once per
    // group of four ports, to the poller's Art-Net port.
    auto hears = (*ns)->within([] {
        return std::make_unique<UdpPeer>(UdpPeer::Options{"127.255.255.255", 6454, true, false, true});
    });
    auto answers = (*ns)->within([] { return std::make_unique<UdpPeer>(UdpPeer::Options{"127.0.0.2", 0}); });
    std::atomic<bool> done{false};
    std::atomic<int> polls{0};
    std::thread node([&] {
        FakeReply first;
        first.short_name = "Loop Node";
        first.num_ports = 2;
        first.port_types = {0xC0, 0x40, 0, 0};
        first.sw_in = {1, 2, 0, 0};
        first.mac = {0x02, 0x00, 0x00, 0x00, 0x00, 0x07};
        FakeReply second = first;
        second.port_types = {0x40, 0x40, 0, 0};
        second.sw_in = {2, 3, 0, 0};
        while (!done) {
            auto d = hears->receive(50);
            if (!d || !is_artnet_op(d->bytes, 0x20)) continue;
            ++polls;
            answers->send_to(d->sender_ip, 6454, reply_bytes(first));
            answers->send_to(d->sender_ip, 6454, reply_bytes(second));
        }
    });
    const auto answer = program->call(
        "start_artnet_discovery", {{"bindIp", "127.0.0.1"}, {"broadcastAddr", "127.255.255.255"}, {"timeoutMs", 500}});
    const std::string line = program->last_line();
    done = true;
    node.join();
    EXPECT_EQ(polls, 1);
    // The program's own node answered the same broadcast and is left out.
    EXPECT_NE(line.find(R"("ok":[{"ip_adresse":"127.0.0.2","port":6454,"kurzname":"Loop Node","langname":"",)"
                        R"("mac_adresse":"02:00:00:00:00:07","firmware_version":"2.5","universen_eingang":[1,2,3],)"
                        R"("universen_ausgang":[0],"anzahl_ports":3}]})"),
              std::string::npos)
        << line;
    const std::string log = program->read_app_log();
    EXPECT_NE(log.find("[INFO] [artnet] ArtPoll sent via 127.0.0.1 to 127.255.255.255:6454 (timeout: 500ms)"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("[INFO] [artnet] Art-Net node found: Loop Node (127.0.0.2)"), std::string::npos);
    EXPECT_NE(log.find("[INFO] [artnet] ArtPoll discovery finished: 1 node(s) found"), std::string::npos);
}

// olad refuses to run as root: it runs as nobody, with a configuration of
// the test's own that enables only its Art-Net plug-in on the peers' side of
// the veth pair, on Art-Net net 1 (the program's node is on net 0).
class OladPeer {
public:
    explicit OladPeer(const NetNamespace& ns) : ns_(ns) {
        std::ofstream(dir_ / "ola-artnet.conf") << "enabled = true\nip = 10.0.0.2\nnet = 1\nsubnet = 0\n"
                                                   "short_name = OLA Peer\nlong_name = OLA in a namespace\n"
                                                   "use_limited_broadcast = false\nalways_broadcast = false\n";
        for (const char* plugin : {"dummy",   "e131",    "espnet",           "gpio",      "karate", "kinet",
                                   "milinst", "opendmx", "openpixelcontrol", "osc",       "renard", "sandnet",
                                   "shownet", "spi",     "stageprofi",       "usbserial", "usbdmx", "pathport",
                                   "ftdidmx", "uartdmx"})
            std::ofstream(dir_ / (std::string("ola-") + plugin + ".conf")) << "enabled = false\n";
        if (std::system(("chown -R nobody:nogroup " + dir_.string()).c_str()) != 0) return;
        const std::string command = "ip netns exec " + ns_.name() + " " + as_nobody() + "olad -c " + dir_.string() +
                                    " -l 4 --no-http --no-register-with-dns-sd >" + (dir_ / "olad.log").string() +
                                    " 2>&1 & echo $!";
        FILE* out = ::popen(command.c_str(), "r");
        if (!out) return;
        if (std::fscanf(out, "%d", &pid_) != 1) pid_ = -1;
        ::pclose(out);
    }
    ~OladPeer() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            for (int i = 0; i < 100 && ::kill(pid_, 0) == 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (::kill(pid_, 0) == 0) ::kill(pid_, SIGKILL);
        }
    }

    bool started() const { return pid_ > 0; }
    std::string log() const {
        std::ifstream in(dir_ / "olad.log");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    bool wait_for_log(const std::string& text, std::chrono::milliseconds limit) const {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            if (log().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    // An OLA client command in the peer namespace, as nobody (it talks to
    // olad's RPC port there).
    bool run(const std::string& client) const {
        return std::system(("ip netns exec " + ns_.name() + " " + as_nobody() + client + " >/dev/null 2>&1").c_str()) ==
               0;
    }

private:
    static std::string as_nobody() { return "setpriv --reuid=nobody --regid=nogroup --clear-groups "; }

    const NetNamespace& ns_;
    glowmere::testing::TempDir temp_{"glowmere-olad"};
    const std::filesystem::path& dir_ = temp_.path();
    int pid_ = -1;
};

TEST(ArtNetDiscoveryE2E, OladSeesTheProgramAsANodeAndIsListed) {
    if (::access("/usr/bin/olad", X_OK) != 0) GTEST_SKIP() << "olad (Debian package ola) is not installed";
    NamespacePairSetup pair;
    const std::string why_not = pair.make();
    if (!why_not.empty()) GTEST_SKIP() << why_not;
    auto program = start_program_in(*pair.program);
    ASSERT_TRUE(wait_for_log_line(*program, kListeningLine)) << program->read_app_log();

    OladPeer olad(*pair.peers);
    ASSERT_TRUE(olad.started());
    ASSERT_TRUE(olad.wait_for_log("Started ArtNet", std::chrono::seconds(10))) << olad.log();
    // Patching an output port makes olad poll for the nodes of its universe
    // at once; its Art-Net parser then reads the program's ArtPollReply.
    ASSERT_TRUE(olad.run("ola_patch -d 1 -p 0 -u 1")) << olad.log();
    EXPECT_TRUE(olad.wait_for_log("Received ArtPollReply for net 0", std::chrono::seconds(10))) << olad.log();

    const auto answer = program->call("start_artnet_discovery",
                                      {{"bindIp", "10.0.0.1"}, {"broadcastAddr", "10.0.0.255"}, {"timeoutMs", 1000}});
    ASSERT_TRUE(answer.contains("ok")) << answer.dump();
    ASSERT_EQ(answer["ok"].size(), 1u) << answer.dump();
    const auto& node = answer["ok"][0];
    EXPECT_EQ(node["ip_adresse"], "10.0.0.2");
    EXPECT_EQ(node["kurzname"], "OLA Peer");
    EXPECT_EQ(node["langname"], "OLA in a namespace");
    EXPECT_EQ(node["port"], 6454);
    // Its four ports on net 1, subnet 0: output universe 1 patched.
    EXPECT_EQ(node["anzahl_ports"], 4);
    EXPECT_EQ(node["mac_adresse"].get<std::string>().size(), 17u);
}

}  // namespace
}  // namespace glowmere::test
