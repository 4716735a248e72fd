// Killing the program while it saves leaves temporary files behind; the next
// save of the same file removes them, and nothing else.

#include <signal.h>

#include <random>
#include <thread>

#include "bridge_test_support.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;
using glowmere::test::BridgeProcess;
using nlohmann::json;

namespace {

std::string project_named(const std::string& name) {
    return json{{"format_version", 1},
                {"metadata",
                 {{"name", name},
                  {"created_at", "2025-01-31T09:15:02+00:00"},
                  {"saved_at", "2000-01-01T00:00:00+00:00"},
                  {"studio_version", "0.1.0"}}}}
        .dump();
}

std::vector<std::string> temporaries_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().find(".tmp-") != std::string::npos) names.push_back(e.path().filename());
    return names;
}

}  // namespace

TEST(SaveKill, TheNextSaveAfterTwentyKilledSavesLeavesNoTemporaryFile) {
    const glowmere::testing::TempDir temp("glowmere-kill");
    const fs::path& dir = temp.path();
    const fs::path target = dir / "show.glowmere";
    glowmere::test::write_file(dir / ".other.glowmere.tmp-0123456789ab", "not ours to remove");
    const std::string big = project_named(std::string(4 * 1024 * 1024, 'n'));

    std::mt19937 random(20);
    int left_behind = 0;
    for (int round = 0; round < 20; ++round) {
        BridgeProcess p;
        ASSERT_EQ(p.call("greet", {{"name", "x"}})["ok"], "Hallo, x! Willkommen bei Glowmere Studio.");
        for (int i = 0; i < 3; ++i)
            p.send_line(
                json{{"id", i}, {"cmd", "save_project"}, {"args", {{"projectJson", big}, {"path", target}}}}.dump());
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 40));
        p.signal_and_wait(SIGKILL);
        left_behind = std::max<int>(left_behind, static_cast<int>(temporaries_in(dir).size()) - 1);
    }
    // Whether a kill hit a save at its worst moment depends on the machine;
    // the sweep is what is checked, with or without leftovers.
    std::cout << "temporary files left by the kills: " << left_behind << "\n";
    glowmere::test::write_file(dir / ".show.glowmere.tmp-00000000aaaa", "left by a crash");

    BridgeProcess p;
    EXPECT_TRUE(p.call("save_project", {{"projectJson", project_named("Final")}, {"path", target}}).contains("ok"));
    EXPECT_EQ(temporaries_in(dir), std::vector<std::string>{".other.glowmere.tmp-0123456789ab"});
    fs::remove_all(dir);
}
