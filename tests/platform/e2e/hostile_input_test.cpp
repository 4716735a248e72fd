// What a hostile or careless caller sends through the bridge of the real
// program: paths to things that are not files, over-long lines, numbers out
// of range, forged log lines. Each gets a clear answer at once and the bridge
// goes on.

#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "bridge_test_support.hpp"
#include "support/proc_status.hpp"
#include "support/sanitizer_memory.hpp"

namespace fs = std::filesystem;
using glowmere::test::BridgeProcess;
using nlohmann::json;

namespace {

// Resident memory of a process in KiB.
long resident_kib(pid_t pid) { return glowmere::testing::process_status_kib(pid, "VmRSS"); }

}  // namespace

// Opening a FIFO for reading normally blocks until a writer comes, and /dev/zero never ends, so a
// program that simply opened these paths would hang. The test pairs each bad path with a greet
// sent right behind it: the greet's answer shows that the bridge was not held up.
TEST(HostileInput, PathsThatAreNotRegularFilesAreRefusedAtOnceWhileGreetIsAnswered) {
    BridgeProcess p;
    const fs::path dir = p.data_home();
    const fs::path fifo = dir / "pipe.glowmere";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path big = dir / "big.glowmere";
    std::ofstream(big) << "{}";
    fs::resize_file(big, 512 * 1024 * 1024 + 1);  // sparse; beyond every kind's limit

    const std::string unreadable = "Datei konnte nicht gelesen werden: ";
    const std::string no_audio = "Audio file could not be read: ";
    // Two reasons per path, because read_audio_file words its refusals differently: it leaves out
    // the path, calls a directory by the system's own message and names its limit outright.
    const struct {
        std::string path;
        std::string reason;        // load_project, import_hfx, start_hfx_effect
        std::string audio_reason;  // read_audio_file
    } paths[] = {
        {fifo.string(), "not a regular file: " + fifo.string(), "not a regular file"},
        // The program's own command stream.
        {"/proc/self/fd/0", "not a regular file: /proc/self/fd/0", "not a regular file"},
        {"/dev/zero", "not a regular file: /dev/zero", "not a regular file"},
        {dir.string(), "not a regular file: " + dir.string(), "Is a directory"},
        {big.string(), "file larger than <limit>: " + big.string(), "the file is larger than 512 MiB"},
    };
    // An empty limit marks the command that takes audio_reason; the others take reason with their
    // own limit filled in.
    const struct {
        const char* command;
        std::string prefix;
        std::string limit;
    } commands[] = {
        {"load_project", unreadable, "128 MiB"},
        {"import_hfx", unreadable, "16 MiB"},
        {"start_hfx_effect", unreadable, "16 MiB"},
        {"read_audio_file", no_audio, ""},
    };
    // The request under test takes the positive id and its greet the same number negated, so the
    // two answers cannot be confused: the first pair is 1001 and -1001, and four commands times
    // five paths end at 1020.
    int id = 1000;
    for (const auto& c : commands) {
        for (const auto& path : paths) {
            json load{{"id", ++id}, {"cmd", c.command}, {"args", {{"path", path.path}}}};
            json greet{{"id", -id}, {"cmd", "greet"}, {"args", {{"name", "x"}}}};
            // Both lines go out before either answer is awaited. Waiting in between would no
            // longer show that a greet gets through behind a bad path.
            p.send_line(load.dump());
            p.send_line(greet.dump());
            std::string expected = c.prefix;
            if (c.limit.empty()) {
                expected += path.audio_reason;
            } else {
                std::string reason = path.reason;
                // Seven is the length of "<limit>". Only the oversized file's reason contains it:
                // for load_project it becomes "file larger than 128 MiB: " and the path, for
                // import_hfx 16 MiB. The other reasons pass through unchanged.
                if (auto at = reason.find("<limit>"); at != std::string::npos) reason.replace(at, 7, c.limit);
                expected += reason;
            }
            EXPECT_EQ(p.wait_for_answer(id)["error"], expected) << c.command << " " << path.path;
            EXPECT_EQ(p.wait_for_answer(-id)["ok"], "Hallo, x! Willkommen bei Glowmere Studio.");
        }
    }
}

TEST(HostileInput, StoresThatAreNotRegularFilesAreRefusedAtOnceWhileGreetIsAnswered) {
    BridgeProcess::Options options;
    // The FIFOs must stand in the stores' places before the program starts, so the hook also
    // creates the directory they need.
    options.before_start = [](const fs::path& app_dir) {
        fs::create_directories(app_dir);
        for (const char* name : {"voreinstellungen.json", "skript_bibliothek.json", "letzte_projekte.json"})
            ASSERT_EQ(::mkfifo((app_dir / name).c_str(), 0600), 0);
    };
    BridgeProcess p(options);
    const std::string app_dir = p.app_dir().string();
    // save_preset expects the same reading error as load_presets: the existing store is read
    // before a new one is written, so an unreadable store stops the save.
    const struct {
        const char* command;
        json args;
        std::string error;
    } cases[] = {
        {"load_presets", json::object(),
         "Voreinstellungen konnten nicht gelesen werden: not a regular file: " + app_dir + "/voreinstellungen.json"},
        {"save_preset",
         {{"name", "n"}, {"description", "d"}, {"slotsJson", "[]"}, {"color", "#fff"}},
         "Voreinstellungen konnten nicht gelesen werden: not a regular file: " + app_dir + "/voreinstellungen.json"},
        {"load_script_library", json::object(),
         "Bibliothek konnte nicht gelesen werden: not a regular file: " + app_dir + "/skript_bibliothek.json"},
        {"load_recent_projects", json::object(),
         "Datei konnte nicht gelesen werden: not a regular file: " + app_dir + "/letzte_projekte.json"},
    };
    int id = 2000;
    for (const auto& c : cases) {
        p.send_line(json{{"id", ++id}, {"cmd", c.command}, {"args", c.args}}.dump());
        p.send_line(json{{"id", -id}, {"cmd", "greet"}, {"args", {{"name", "x"}}}}.dump());
        EXPECT_EQ(p.wait_for_answer(id)["error"], c.error) << c.command;
        EXPECT_EQ(p.wait_for_answer(-id)["ok"], "Hallo, x! Willkommen bei Glowmere Studio.");
    }
    // The pipes are still pipes: nothing was written over them.
    struct stat info {};
    // stat looks at the name without opening it, so this check cannot block on the FIFO. A save
    // that had replaced the store would have left a regular file here.
    ASSERT_EQ(::stat((p.app_dir() / "voreinstellungen.json").c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

TEST(HostileInput, StartUpRemovesTheTemporaryFilesOfKilledStoreWritesAndNothingElse) {
    // The shape that is removed: a leading dot, the name of a store, ".tmp-" and twelve lower-case
    // hex digits.
    const std::vector<std::string> abandoned = {".voreinstellungen.json.tmp-0123456789ab", ".mcp.json.tmp-00000000ffff",
                                                ".autosave.glowmere.tmp-a1b2c3d4e5f6"};
    // Near misses that must survive: a suffix that is not hex, a project name that is not a
    // store's, no leading dot, and upper-case hex digits. Loosening the match in the program would
    // delete one of these.
    const std::vector<std::string> kept = {".voreinstellungen.json.tmp-xyz", ".show.glowmere.tmp-0123456789ab",
                                           "voreinstellungen.json.tmp-0123456789ab", ".control.json.tmp-0123456789AB"};
    BridgeProcess::Options options;
    options.before_start = [&](const fs::path& app_dir) {
        for (const auto& name : abandoned) glowmere::test::write_file(app_dir / name, "left by a kill");
        for (const auto& name : kept) glowmere::test::write_file(app_dir / name, "not ours");
    };
    BridgeProcess p(options);
    // The removal is part of starting up, so looking at the directory any earlier could still find
    // the abandoned files.
    ASSERT_TRUE(glowmere::test::wait_for_startup(p));
    for (const auto& name : abandoned) EXPECT_FALSE(fs::exists(p.app_dir() / name)) << name;
    for (const auto& name : kept) EXPECT_TRUE(fs::exists(p.app_dir() / name)) << name;
}

TEST(HostileInput, APathWithANulByteIsRefusedAndNothingIsWritten) {
    BridgeProcess p;
    const std::string project =
        R"({"format_version":1,"metadata":{"name":"D","created_at":"2025-01-31T09:15:02+00:00","saved_at":"2000-01-01T00:00:00+00:00","studio_version":"0.1.0"}})";
    // The explicit length of 11 keeps the NUL and the ten characters after it; without it the
    // string would end at the NUL and nothing would be appended.
    const std::string target = (p.data_home() / "a").string() + std::string("\0b.glowmere", 11);
    json answer = p.call("save_project", {{"projectJson", project}, {"path", target}});
    EXPECT_EQ(answer["error"], "Datei konnte nicht geschrieben werden: path contains a NUL byte");
    // "a" is the name that would appear if the path were handed to a C call and cut at the NUL.
    EXPECT_FALSE(fs::exists(p.data_home() / "a"));
    const struct {
        const char* command;
        json args;
        std::string error;
    } others[] = {
        {"load_project", {{"path", target}}, "Datei konnte nicht gelesen werden: path contains a NUL byte"},
        {"import_hfx", {{"path", target}}, "Datei konnte nicht gelesen werden: path contains a NUL byte"},
        {"start_hfx_effect", {{"path", target}}, "Datei konnte nicht gelesen werden: path contains a NUL byte"},
        {"read_audio_file", {{"path", target}}, "Audio file could not be read: path contains a NUL byte"},
    };
    for (const auto& c : others) EXPECT_EQ(p.call(c.command, c.args)["error"], c.error) << c.command;
    // export_hfx needs a definition besides the path. One made by the program itself leaves the
    // path as the reason for the refusal.
    auto made = p.call("create_hfx_from_script", {{"name", "n"}, {"description", ""}, {"sourceCode", "x = 1"}});
    ASSERT_TRUE(made["ok"].is_string()) << made.dump();
    EXPECT_EQ(p.call("export_hfx", {{"definitionJson", made["ok"]}, {"path", target}})["error"],
              "Datei konnte nicht geschrieben werden: path contains a NUL byte");
    // Looked at again because export_hfx is the second command here that writes to the given path.
    EXPECT_FALSE(fs::exists(p.data_home() / "a"));
}

TEST(HostileInput, ANumberBeyondDoubleRangeInAnUnusedFieldStillGetsAnAnswerWithItsId) {
    BridgeProcess p;
    // Written as raw text because a json object could not carry the number: a double ends near
    // 1.8e308, so 1e400 would become infinity and be dumped as null.
    p.send_line(R"({"id":"big","cmd":"greet","args":{"name":"x","unused":1e400}})");
    // Waiting for "big" is itself a check: the id must be recovered although the line as a whole
    // fails to parse.
    json answer = p.wait_for_answer("big");
    ASSERT_TRUE(answer["error"].is_string()) << answer.dump();
    EXPECT_NE(answer["error"].get<std::string>().find("number out of range"), std::string::npos);
    EXPECT_EQ(p.call("greet", {{"name", "y"}})["ok"], "Hallo, y! Willkommen bei Glowmere Studio.");
}

TEST(HostileInput, AHundredMiBLineGetsAnErrorWithItsIdAndItsMemoryIsGivenBack) {
    // The check is about the program giving its buffer back: under
    // AddressSanitizer this child frees at once, without a quarantine.
    BridgeProcess::Options options;
    options.environment = glowmere::testing::measured_child_environment();
    BridgeProcess p(options);
    // One greet before the first reading, so that memory taken for ordinary answers already counts
    // in the baseline.
    EXPECT_EQ(p.call("greet", {{"name", "a"}})["ok"], "Hallo, a! Willkommen bei Glowmere Studio.");
    const long before = resident_kib(p.pid());
    std::string line = R"({"id":"huge","cmd":"greet","args":{"name":")";
    // 100 MiB is 104857600 bytes, well past the limit of 67108864 (64 MiB), so the line is refused
    // for its length before its end is reached.
    line.append(100 * 1024 * 1024, 'x');
    line += "\"}}";
    p.send_line(line);
    line.clear();
    line.shrink_to_fit();
    json answer = p.wait_for_answer("huge");
    EXPECT_EQ(answer["error"], "line longer than 67108864 bytes");
    // The second greet shows that reading resumed at the right place after the long line, and that
    // the line is done with before memory is measured again.
    EXPECT_EQ(p.call("greet", {{"name", "b"}})["ok"], "Hallo, b! Willkommen bei Glowmere Studio.");
    const long after = resident_kib(p.pid());
    ASSERT_GT(before, 0);
    // 16 MiB of growth is allowed, a quarter of the line limit: a buffer kept at its full 64 MiB
    // would fail.
    EXPECT_LT(after - before, 16 * 1024) << "before " << before << " KiB, after " << after << " KiB";
}

TEST(HostileInput, AForgedLogLineStaysOneEscapedLine) {
    BridgeProcess p;
    // The real session line must be in the log already, as the count below includes it.
    ASSERT_TRUE(glowmere::test::wait_for_startup(p));
    // The line feed followed by a complete log prefix would pass for a genuine entry if it were
    // written raw.
    const std::string forged = "ok\n[2024-01-01 00:00:00.000] [INFO] [app] === Glowmere Studio session started ===";
    json answer = p.call("log_frontend_error", {{"level", "info"}, {"source", "ui\r\nx"}, {"message", forged}});
    ASSERT_TRUE(answer.contains("ok")) << answer.dump();
    // The doubled backslashes look for a literal backslash and letter in the log, the escaped form
    // of the control characters in both source and message.
    ASSERT_TRUE(glowmere::test::wait_for_log(p, "[ui\\r\\nx] ok\\n[2024-01-01 00:00:00.000]"));
    std::istringstream log(p.read_app_log());
    int starts = 0;
    for (std::string line; std::getline(log, line);)
        if (line.find("session started") != std::string::npos) ++starts;
    EXPECT_EQ(starts, 2);  // the real one and the escaped forgery inside one line
    const std::string text = p.read_app_log();
    // Searches for a real line feed before the forged time stamp; the escaped one is a backslash
    // and an n, and does not match.
    EXPECT_EQ(text.find("\n[2024-01-01 00:00:00.000]"), std::string::npos);
}
