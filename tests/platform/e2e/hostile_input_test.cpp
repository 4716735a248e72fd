// What a hostile or careless caller sends through the bridge of the real
// program: paths to things that are not files, over-long lines, numbers out
// of range, forged log lines. Each gets a clear answer at once and the bridge
// goes on.

#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "bridge_test_support.hpp"

namespace fs = std::filesystem;
using glowmere::test::BridgeProcess;
using nlohmann::json;

namespace {

// Resident memory of a process in KiB.
long resident_kib(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

}  // namespace

TEST(HostileInput, PathsThatAreNotRegularFilesAreRefusedAtOnceWhileGreetIsAnswered) {
    BridgeProcess p;
    const fs::path dir = p.data_home();
    const fs::path fifo = dir / "pipe.glowmere";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path big = dir / "big.glowmere";
    std::ofstream(big) << "{}";
    fs::resize_file(big, 256 * 1024 * 1024 + 1);  // sparse

    const struct {
        std::string path;
        std::string reason;
    } cases[] = {
        {fifo.string(), "not a regular file: " + fifo.string()},
        {"/proc/self/fd/0", "not a regular file: /proc/self/fd/0"},  // the program's own command stream
        {"/dev/zero", "not a regular file: /dev/zero"},
        {dir.string(), "not a regular file: " + dir.string()},
        {big.string(), "file larger than 256 MiB: " + big.string()},
    };
    int id = 1000;
    for (const auto& c : cases) {
        json load{{"id", ++id}, {"cmd", "load_project"}, {"args", {{"path", c.path}}}};
        json greet{{"id", -id}, {"cmd", "greet"}, {"args", {{"name", "x"}}}};
        p.send_line(load.dump());
        p.send_line(greet.dump());
        EXPECT_EQ(p.wait_for_answer(id)["error"], "Datei konnte nicht gelesen werden: " + c.reason) << c.path;
        EXPECT_EQ(p.wait_for_answer(-id)["ok"], "Hallo, x! Willkommen bei Glowmere Studio.");
    }
}

TEST(HostileInput, APathWithANulByteIsRefusedAndNothingIsWritten) {
    BridgeProcess p;
    const std::string project =
        R"({"format_version":1,"metadata":{"name":"D","created_at":"2025-01-31T09:15:02+00:00","saved_at":"2000-01-01T00:00:00+00:00","studio_version":"0.1.0"}})";
    const std::string target = (p.data_home() / "a").string() + std::string("\0b.glowmere", 11);
    json answer = p.call("save_project", {{"projectJson", project}, {"path", target}});
    EXPECT_EQ(answer["error"], "Datei konnte nicht geschrieben werden: path contains a NUL byte");
    EXPECT_FALSE(fs::exists(p.data_home() / "a"));
    EXPECT_EQ(p.call("load_project", {{"path", target}})["error"],
              "Datei konnte nicht gelesen werden: path contains a NUL byte");
}

TEST(HostileInput, ANumberBeyondDoubleRangeInAnUnusedFieldStillGetsAnAnswerWithItsId) {
    BridgeProcess p;
    p.send_line(R"({"id":"big","cmd":"greet","args":{"name":"x","unused":1e400}})");
    json answer = p.wait_for_answer("big");
    ASSERT_TRUE(answer["error"].is_string()) << answer.dump();
    EXPECT_NE(answer["error"].get<std::string>().find("number out of range"), std::string::npos);
    EXPECT_EQ(p.call("greet", {{"name", "y"}})["ok"], "Hallo, y! Willkommen bei Glowmere Studio.");
}

TEST(HostileInput, AHundredMiBLineGetsAnErrorWithItsIdAndItsMemoryIsGivenBack) {
    BridgeProcess p;
    EXPECT_EQ(p.call("greet", {{"name", "a"}})["ok"], "Hallo, a! Willkommen bei Glowmere Studio.");
    const long before = resident_kib(p.pid());
    std::string line = R"({"id":"huge","cmd":"greet","args":{"name":")";
    line.append(100 * 1024 * 1024, 'x');
    line += "\"}}";
    p.send_line(line);
    line.clear();
    line.shrink_to_fit();
    json answer = p.wait_for_answer("huge");
    EXPECT_EQ(answer["error"], "line longer than 67108864 bytes");
    EXPECT_EQ(p.call("greet", {{"name", "b"}})["ok"], "Hallo, b! Willkommen bei Glowmere Studio.");
    const long after = resident_kib(p.pid());
    ASSERT_GT(before, 0);
    EXPECT_LT(after - before, 16 * 1024) << "before " << before << " KiB, after " << after << " KiB";
}

TEST(HostileInput, AForgedLogLineStaysOneEscapedLine) {
    BridgeProcess p;
    ASSERT_TRUE(glowmere::test::wait_for_startup(p));
    const std::string forged = "ok\n[2024-01-01 00:00:00.000] [INFO] [app] === Glowmere Studio session started ===";
    json answer = p.call("log_frontend_error", {{"level", "info"}, {"source", "ui\r\nx"}, {"message", forged}});
    ASSERT_TRUE(answer.contains("ok")) << answer.dump();
    ASSERT_TRUE(glowmere::test::wait_for_log(p, "[ui\\r\\nx] ok\\n[2024-01-01 00:00:00.000]"));
    std::istringstream log(p.read_app_log());
    int starts = 0;
    for (std::string line; std::getline(log, line);)
        if (line.find("session started") != std::string::npos) ++starts;
    EXPECT_EQ(starts, 2);  // the real one and the escaped forgery inside one line
    const std::string text = p.read_app_log();
    EXPECT_EQ(text.find("\n[2024-01-01 00:00:00.000]"), std::string::npos);
}
