// Volume from a hostile or careless peer against the real program: JSON
// documents of tiny values, a front end that stops reading while events keep
// coming, and a flood of broken datagrams that would fill the log. Memory and
// the log stay bounded; answers and the earlier log lines survive.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "bridge_test_support.hpp"
#include "control/e2e/control_e2e_support.hpp"
#include "support/loopback_datagrams.hpp"
#include "support/proc_status.hpp"
#include "support/sanitizer_memory.hpp"

namespace fs = std::filesystem;
using glowmere::test::BridgeProcess;
using glowmere::test::send_datagrams;
using nlohmann::json;

namespace {

constexpr bool kSanitized = glowmere::testing::kSanitizedBuild;

long status_kib(pid_t pid, const std::string& field) { return glowmere::testing::process_status_kib(pid, field); }

// `count` zeros separated by commas.
std::string zeros(std::size_t count) {
    std::string s;
    s.reserve(2 * count);
    for (std::size_t i = 0; i < count; ++i) s += i ? ",0" : "0";
    return s;
}

// An OSC message /glowmere/brightness with one float argument.
std::string brightness_message(float value) {
    std::string m("/glowmere/brightness\0\0\0\0,f\0\0", 28);
    std::uint32_t bits;
    std::memcpy(&bits, &value, 4);
    bits = htonl(bits);
    m.append(reinterpret_cast<const char*>(&bits), 4);
    return m;
}

const std::string kProjectHead =
    R"({"format_version":1,"metadata":{"name":"D","created_at":"2025-01-31T09:15:02+00:00",)"
    R"("saved_at":"2000-01-01T00:00:00+00:00","studio_version":"0.1.0"},"notes":[)";

}  // namespace

// Reading a document costs a small multiple of its size however tiny its
// values are: the peak resident memory of the whole program stays within 16
// bytes per byte of the document, for a 16 MB project file and a 16 MiB line.
TEST(HostileVolume, DocumentsOfTinyValuesPeakAtSixteenBytesPerByte) {
    if (kSanitized) GTEST_SKIP() << "the sanitizers' shadow memory and quarantine are not the program's";
    const std::size_t size = 16 * 1024 * 1024;
    {
        BridgeProcess p;
        const std::string text = kProjectHead + zeros((size - kProjectHead.size() - 2) / 2) + "]}";
        const fs::path path = p.data_home() / "tiny.glowmere";
        glowmere::test::write_file(path, text);
        json answer = p.call("load_project", {{"path", path.string()}});
        ASSERT_TRUE(answer.contains("ok")) << answer.dump().substr(0, 300);
        EXPECT_EQ(answer["ok"].get<std::string>().size(), text.size());
        const long peak = status_kib(p.pid(), "VmHWM");
        ASSERT_GT(peak, 0);
        EXPECT_LE(peak * 1024.0, 16.0 * static_cast<double>(text.size()))
            << "peak " << peak << " KiB for a project of " << text.size() << " bytes";
    }
    {
        BridgeProcess p;
        const std::string head = R"({"id":"tiny","cmd":"greet","args":{"name":"t","pad":[)";
        const std::string line = head + zeros((size - head.size() - 3) / 2) + "]}}";
        p.send_line(line);
        json answer = p.wait_for_answer("tiny");
        EXPECT_EQ(answer["ok"], "Hallo, t! Willkommen bei Glowmere Studio.");
        const long peak = status_kib(p.pid(), "VmHWM");
        ASSERT_GT(peak, 0);
        EXPECT_LE(peak * 1024.0, 16.0 * static_cast<double>(line.size()))
            << "peak " << peak << " KiB for a line of " << line.size() << " bytes";
    }
}

// A front end that stops reading its standard output while OSC messages keep
// producing events: the queue of waiting events stays bounded (events of one
// name are coalesced), every answer arrives once it reads again, and the
// latest brightness is among the events.
TEST(HostileVolume, AStalledFrontEndCannotGrowTheOutputQueueAndLosesNoAnswer) {
    glowmere::test::RemoteSettings settings;
    settings.rest = false;
    BridgeProcess p(settings.options());
    ASSERT_TRUE(
        glowmere::test::log_shows(p, "OSC control server listening on 127.0.0.1:" + std::to_string(settings.osc_port)));
    EXPECT_EQ(p.call("greet", {{"name", "a"}})["ok"], "Hallo, a! Willkommen bei Glowmere Studio.");
    const long before = status_kib(p.pid(), "VmRSS");

    // From here on nothing is read. Calls and a flood of messages keep coming.
    const int rounds = 50;
    const int per_round = 4000;
    for (int r = 0; r < rounds; ++r) {
        p.send_line(json{{"id", r}, {"cmd", "greet"}, {"args", {{"name", std::to_string(r)}}}}.dump());
        std::vector<std::string> flood;
        for (int i = 0; i < per_round; ++i) flood.push_back(brightness_message(i % 2 ? 0.25f : 0.5f));
        send_datagrams(settings.osc_port, flood);
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));  // let the program take in what arrived
    const long during = status_kib(p.pid(), "VmRSS");
    // 200,000 events of about 60 bytes would need 12 MB and more while waiting.
    if (!kSanitized) {
        EXPECT_LT(during - before, 8 * 1024) << "before " << before << " KiB, during " << during << " KiB";
    }

    // A last brightness, then the front end reads again.
    send_datagrams(settings.osc_port, {brightness_message(0.75f)});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (int r = 0; r < rounds; ++r)
        EXPECT_EQ(p.wait_for_answer(r)["ok"], "Hallo, " + std::to_string(r) + "! Willkommen bei Glowmere Studio.");
    EXPECT_EQ(p.call("greet", {{"name", "z"}})["ok"], "Hallo, z! Willkommen bei Glowmere Studio.");
    std::size_t brightness_events = 0;
    double last = -1;
    for (const json& e : p.take_events()) {
        if (e["event"] != "master-brightness") continue;
        ++brightness_events;
        last = e["payload"].get<double>();
    }
    EXPECT_GT(brightness_events, 0u);
    EXPECT_LT(brightness_events, static_cast<std::size_t>(rounds * per_round) / 10);
    EXPECT_DOUBLE_EQ(last, 0.75);
}

// A flood of datagrams that do not decode: the log keeps its earlier lines
// (no truncation) and says how many warnings it left out.
TEST(HostileVolume, AFloodOfBrokenDatagramsKeepsTheEarlierLogLinesAndCountsTheLeftOutOnes) {
    glowmere::test::RemoteSettings settings;
    settings.rest = false;
    BridgeProcess p(settings.options());
    ASSERT_TRUE(
        glowmere::test::log_shows(p, "OSC control server listening on 127.0.0.1:" + std::to_string(settings.osc_port)));
    // Each warning line would take about 100 bytes: 30,000 of them are
    // three times the log's 1 MiB cap.
    std::vector<std::string> flood(30000, std::string("not an OSC packet, just bytes") + std::string(40, 'x'));
    send_datagrams(settings.osc_port, flood);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(p.call("greet", {{"name", "a"}})["ok"], "Hallo, a! Willkommen bei Glowmere Studio.");
    EXPECT_EQ(p.close_and_wait(), 0);

    const std::string log = p.read_app_log();
    EXPECT_LT(log.size(), 1024u * 1024u);
    EXPECT_EQ(log.find("Log truncated"), std::string::npos);
    EXPECT_NE(log.find("=== Glowmere Studio session started ==="), std::string::npos);
    EXPECT_NE(log.find("OSC control server listening on"), std::string::npos);
    std::istringstream lines(log);
    std::size_t warnings = 0;
    std::size_t summaries = 0;
    std::uint64_t left_out = 0;
    const std::string summary = "suppressed ";
    for (std::string line; std::getline(lines, line);) {
        const std::string tag = "[WARN] [osc] ";
        const auto at = line.find(tag);
        if (at == std::string::npos) continue;
        const std::string message = line.substr(at + tag.size());
        if (message.rfind("OSC decode error: ", 0) == 0) ++warnings;
        if (message.rfind(summary, 0) == 0 &&
            message.find(" repeated lines: OSC decode error: {}") != std::string::npos) {
            ++summaries;
            left_out += std::stoull(message.substr(summary.size()));
        }
    }
    EXPECT_EQ(warnings, 10u);  // the first ten of the window
    EXPECT_EQ(summaries, 1u);
    EXPECT_GT(left_out, 0u);  // how many arrived depends on the kernel's socket buffer
}
