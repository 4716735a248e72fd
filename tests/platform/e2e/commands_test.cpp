// The dispatcher's rejections, the log commands and the embedded files,
// through the real program.

#include <sys/stat.h>

#include <thread>

#include "bridge_test_support.hpp"
#include "util/base64.hpp"

using glowmere::test::BridgeProcess;
using nlohmann::json;

// One process answers all the cases in turn, so a rejected call must also leave the dispatcher
// ready for the next one.
TEST(DispatcherRejections, NameTheCommandAndTheKey) {
    BridgeProcess p;
    struct Case {
        const char* command;
        json args;
        const char* error;
    };
    // Command and argument names are matched by exact case. Arguments that are an array or a plain
    // string count as having no keys, so the error is a missing argument. A null under the right
    // key does count as given and is refused for its type.
    const std::vector<Case> cases = {
        {"Greet", {{"name", "A"}}, "unknown command `Greet`"},
        {"gree", {{"name", "A"}}, "unknown command `gree`"},
        {"greet", {{"Name", "A"}}, "command `greet`: missing required argument `name`"},
        {"greet", json::array({"A"}), "command `greet`: missing required argument `name`"},
        {"greet", "A", "command `greet`: missing required argument `name`"},
        {"greet",
         {{"name", 5}},
         "command `greet`: invalid argument `name`: invalid type: integer `5`, expected a string"},
        {"greet",
         {{"name", nullptr}},
         "command `greet`: invalid argument `name`: invalid type: null, expected a string"},
        {"log_frontend_error",
         {{"level", "warn"}, {"message", "m"}},
         "command `log_frontend_error`: missing required argument `source`"},
    };
    for (const auto& c : cases) {
        json answer = p.call(c.command, c.args);
        EXPECT_EQ(answer["error"], c.error) << c.command << " " << c.args.dump();
        EXPECT_FALSE(answer.contains("ok"));
    }
    // A call without "args" has no keys at all.
    p.send_line(R"({"id":"x","cmd":"greet"})");
    EXPECT_EQ(p.wait_for_answer("x")["error"], "command `greet`: missing required argument `name`");
    // Extra members are ignored.
    EXPECT_EQ(p.call("greet", {{"name", "A"}, {"unused", 1}})["ok"], "Hallo, A! Willkommen bei Glowmere Studio.");
}

TEST(LogCommands, FrontEndRecordsAreWrittenWithTheirLevelAndSource) {
    BridgeProcess p;
    // A start-up line written between the read and the comparison at the end would make the two
    // texts differ.
    ASSERT_TRUE(glowmere::test::wait_for_startup(p));
    EXPECT_EQ(
        p.call("log_frontend_error", {{"level", "warn"}, {"source", "project.save"}, {"message", "Disk full"}})["ok"],
        nullptr);
    // Level names are matched by exact case too: "Warn" is not "warn" and is written as INFO.
    p.call("log_frontend_error", {{"level", "Warn"}, {"source", "panel"}, {"message", "capital W"}});
    // Only the part after the last "::" is written as the source, so this one becomes [timeline].
    // The dot in "project.save" separates nothing.
    p.call("log_frontend_error", {{"level", "error"}, {"source", "a::b::timeline"}, {"message", "Bad"}});

    json read = p.call("read_log_file");
    ASSERT_TRUE(read["ok"].is_string()) << read.dump();
    const std::string log = read["ok"];
    EXPECT_NE(log.find("] [WARN] [project.save] Disk full\n"), std::string::npos) << log;
    EXPECT_NE(log.find("] [INFO] [panel] capital W\n"), std::string::npos) << log;
    EXPECT_NE(log.find("] [ERROR] [timeline] Bad\n"), std::string::npos) << log;
    // The answer is the file's exact content, and reading it adds no line of its own.
    EXPECT_EQ(log, p.read_app_log());
}

TEST(LogCommands, ClearEmptiesTheFileAndReadFailsWhenTheFileIsGone) {
    BridgeProcess p;
    // Without this wait a late start-up line could land in the file just after it was cleared.
    ASSERT_TRUE(glowmere::test::wait_for_startup(p));
    EXPECT_EQ(p.call("clear_log_file")["ok"], nullptr);
    EXPECT_EQ(p.call("read_log_file")["ok"], "");

    std::filesystem::remove(p.app_dir() / "app.log");
    EXPECT_EQ(p.call("read_log_file")["error"], "Failed to read log file: No such file or directory");
    // Clearing creates the file again, empty.
    EXPECT_EQ(p.call("clear_log_file")["ok"], nullptr);
    EXPECT_TRUE(std::filesystem::exists(p.app_dir() / "app.log"));
    EXPECT_EQ(p.call("read_log_file")["ok"], "");
}

TEST(LogCommands, RevealStartsTheFileManagerOnTheFolderWithoutAShell) {
    // Used only for its data directory, which holds the fake xdg-open and what that writes.
    BridgeProcess scratch;
    const auto bin = scratch.data_home() / "bin with space";
    std::filesystem::create_directories(bin);
    // The script stores the number of its arguments and then each argument on a line of its own,
    // in the folder it lies in.
    const auto script = bin / "xdg-open";
    // Written aside and renamed, so the test never reads a half-written file.
    glowmere::test::write_file(script,
                               "#!/bin/sh\nd=\"$(dirname \"$0\")\"\nprintf '%s\\n' \"$#\" \"$@\" > \"$d/args.tmp\" && "
                               "mv \"$d/args.tmp\" \"$d/args.txt\"\n");
    ::chmod(script.c_str(), 0755);

    BridgeProcess::Options options;
    // The fake's folder comes first, so it is found before an installed xdg-open. The system
    // folders stay in the list because the script itself needs dirname and mv.
    options.environment["PATH"] = bin.string() + ":/usr/bin:/bin";
    options.working_directory = bin;  // where a shell would have run `touch pwned`
    // A data directory whose name a shell would expand.
    options.environment["XDG_DATA_HOME"] = (scratch.data_home() / "$(touch pwned); x").string();
    BridgeProcess p(options);
    EXPECT_EQ(p.call("reveal_log_file")["ok"], nullptr);

    // The answer may arrive before the script has written its file, so the test polls for it, for
    // at most 10 s.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!std::filesystem::exists(bin / "args.txt") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(bin / "args.txt");
    std::string count, folder;
    std::getline(in, count);
    std::getline(in, folder);
    // A single argument shows that the path arrived whole, although it contains a space, a
    // semicolon and `$(`.
    EXPECT_EQ(count, "1");
    EXPECT_EQ(folder, (scratch.data_home() / "$(touch pwned); x" / "com.harlo.glowmerestudio").string());
    EXPECT_FALSE(std::filesystem::exists(bin / "pwned"));

    BridgeProcess::Options no_opener;
    // This folder is never created, so the search for xdg-open finds nothing and the call must
    // report the error instead of success.
    no_opener.environment["PATH"] = (scratch.data_home() / "empty").string();
    BridgeProcess q(no_opener);
    EXPECT_EQ(q.call("reveal_log_file")["error"], "Failed to open Finder: No such file or directory");
}

TEST(Assets, RootUnknownRoutesAndFilesAreServedFromTheEmbeddedTable) {
    BridgeProcess p;
    // Goes through the shell request and not a command, so the file comes back as base64 with its
    // content type.
    auto fetch = [&](const std::string& path) { return p.shell({{"shell", "asset"}, {"path", path}}); };
    auto text_of = [](const json& answer) {
        auto bytes = glowmere::util::base64_decode(answer["ok"]["base64"].get<std::string>());
        return std::string(bytes->begin(), bytes->end());
    };

    json root = fetch("/");
    ASSERT_TRUE(root.contains("ok")) << root.dump();
    EXPECT_EQ(root["ok"]["content_type"], "text/html");
    // Kept as the reference: an empty path, /index.html and an unknown route must all give this
    // same text.
    const std::string page = text_of(root);
    EXPECT_NE(page.find("<title>Glowmere Studio</title>"), std::string::npos);
    EXPECT_NE(page.find("1.0.13"), std::string::npos);
    EXPECT_NE(page.find("app.log"), std::string::npos);

    EXPECT_EQ(text_of(fetch("")), page);
    EXPECT_EQ(text_of(fetch("/index.html")), page);
    // No file has this name, and the answer is the start page and not an error.
    json route = fetch("/devices/42");
    EXPECT_EQ(route["ok"]["content_type"], "text/html");
    EXPECT_EQ(text_of(route), page);

    json version = fetch("/_app/version.json");
    EXPECT_EQ(version["ok"]["content_type"], "application/json");
    EXPECT_EQ(text_of(version), "{\"version\":\"1.0.13\"}\n");
    // A trailing slash is dropped and %2E is decoded to a dot before the lookup. Otherwise both
    // paths would name no file and would be answered like the unknown route above, with the HTML
    // page.
    EXPECT_EQ(fetch("/_app/version.json/")["ok"], version["ok"]);
    EXPECT_EQ(fetch("/_app/version%2Ejson")["ok"], version["ok"]);

    EXPECT_EQ(fetch("/logo.svg")["ok"]["content_type"], "image/svg+xml");
    // Base64 turns 3 bytes into 4 characters, so more than 100 characters means over 75 bytes of
    // image.
    EXPECT_TRUE(fetch("/logo.svg")["ok"]["base64"].get<std::string>().size() > 100);
}
