// Every command example of README.md, pasted as written into a sandbox of its
// section and checked against the output the README shows. The README's
// conventions for its examples (it explains them to its reader too):
//
// - Only fenced blocks with the info string `console` are examples; a block
//   with `sh` (or none) shows something not to be run as it stands (`make`,
//   file contents). A line of another block that looks like an example (a
//   `$ ` prompt other than `$ make`, `curl `, `oscsend `, a bridge line) is
//   an example nobody runs, and the coverage test says so.
// - In a `console` block, `$ ` starts a command; lines that follow belong to
//   it while bash would still read them as part of it (a `\` at the end, a
//   here-document, an open parenthesis). The lines after it, up to the next
//   `$ `, are its standard output. A command ending in `&` runs in the
//   background until its section ends.
// - `$ ./build/glowmere --stdio` on its own (no pipe, no redirection) opens a
//   bridge session: the lines after it with "cmd" or "shell" are typed, the
//   others are what the program writes in answer, in that order. Events the
//   transcript leaves out may come in between; answers may not. The session
//   ends (end of input, Ctrl-D) at the next `$ ` of its block; at the end of
//   its block it stays open, as a terminal left running, until its section
//   ends.
// - `…` in a shown line stands for any text; a line that is only `…` for any
//   number of lines. `<name>` (lower-case words) in a shown line stands for a
//   value that varies and names it; the same `<name>` later in the section
//   (typed, in a command or shown) means that value. A value taken from
//   outside a JSON string and put inside one is escaped as JSON.
// - Each section (up to the next heading) runs on its own: a private network
//   namespace, a fresh HOME without XDG_DATA_HOME, a working directory in
//   which `./build/glowmere` is the program under test.
// - A command must end with status 0; its standard output is compared, its
//   standard error is not. Before a command that names a 127.0.0.1 port while
//   something the section started still runs, the test waits for that port
//   to be served: a person opens the second terminal once the program is up.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "readme/readme_examples.hpp"
#include "readme/readme_sandbox.hpp"

namespace glowmere::test::readme {
namespace {

std::filesystem::path readme_path() {
    return std::filesystem::path(GLOWMERE_FIXTURES_DIR).parent_path().parent_path() / "README.md";
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += "  " + line + "\n";
    return text;
}

std::vector<std::string> output_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const auto end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

// Types the transcript's typed lines and reads what the program writes, line
// by line, until each shown line has come; events not shown may come between.
void run_transcript(BridgeProcess& bridge, const Step& step, Captures& captures) {
    for (const std::string& shown : step.shown) {
        if (is_typed_line(shown)) {
            bridge.send_line(captures.substitute(shown));
            continue;
        }
        for (;;) {
            const auto message = bridge.read_message(std::chrono::seconds(20));
            if (!message) {
                ADD_FAILURE() << "no line came for the shown line\n  " << shown;
                return;
            }
            if (captures.match(shown, bridge.last_line())) break;
            if (message->contains("id")) {
                ADD_FAILURE() << "shown:\n  " << shown << "\nbut the program answered:\n  " << bridge.last_line();
                return;
            }
        }
    }
}

void run_step(Sandbox& sandbox, const Step& step, Captures& captures) {
    SCOPED_TRACE("README.md:" + std::to_string(step.line) + ": $ " + step.command);
    const std::string command = captures.substitute(step.command);
    switch (step.kind) {
        case StepKind::Background:
            sandbox.start_background(command);
            sandbox.wait_for_ports_named_in(command);
            return;
        case StepKind::Bridge: {
            BridgeProcess& bridge = sandbox.open_bridge(command);
            run_transcript(bridge, step, captures);
            // The next prompt of the same terminal comes after Ctrl-D.
            if (!step.ends_block) {
                EXPECT_EQ(sandbox.end_bridge(bridge), 0);
            }
            return;
        }
        case StepKind::Foreground: {
            if (sandbox.anything_running()) sandbox.wait_for_ports_named_in(command);
            const auto result = sandbox.run(command);
            EXPECT_EQ(result.status, 0) << result.err;
            const auto actual = output_lines(result.out);
            EXPECT_TRUE(match_lines(captures, step.shown, actual)) << "shown:\n"
                                                                   << joined(step.shown) << "printed:\n"
                                                                   << joined(actual) << "standard error:\n"
                                                                   << result.err;
            return;
        }
    }
}

Readme the_readme() { return parse_readme(read_file(readme_path()), bash_complete); }

TEST(ReadmeExamples, EveryCommandExampleIsInABlockTheTestRuns) {
    const Readme readme = the_readme();
    for (const auto& stray : readme.strays)
        ADD_FAILURE() << "README.md:" << stray.line
                      << " is not run (not a command of a `console` block): " << stray.text;
    EXPECT_FALSE(readme.sections.empty());
}

TEST(ReadmeExamples, EverySectionRunsAsShown) {
    for (const Section& section : the_readme().sections) {
        SCOPED_TRACE("section \"" + section.title + "\"");
        auto sandbox = Sandbox::create();
        if (!sandbox) GTEST_SKIP() << sandbox.error();
        Captures captures;
        for (const Step& step : section.steps) run_step(**sandbox, step, captures);
    }
}

// The README shows the receiver's bytes for half brightness on full red: the
// channel is scaled to 0..255 (halves away from zero), then looked up in the
// gamma table, entry i = round(255 * (i / 255)^2.2) in float.
TEST(ReadmeExamples, HalfBrightnessOnRedIsTheGammaTablesByte) {
    const float index = std::round(0.5f * 255.0f);
    const auto byte = static_cast<unsigned>(std::round(255.0f * std::pow(index / 255.0f, 2.2f)));
    ASSERT_EQ(byte, 0x38u);
    char shown[64];
    std::snprintf(shown, sizeof shown, "channels 1-6: %02x 00 00 %02x 00 00", byte, byte);
    EXPECT_NE(read_file(readme_path()).find(shown), std::string::npos) << shown;
}

// The conventions themselves, on small cases.
TEST(ReadmeConventions, ShownLinesMatchWithWildcardsAndNamedValues) {
    struct Case {
        std::string shown, actual;
        bool matches;
    };
    const Case cases[] = {
        {R"({"id":1,"ok":null})", R"({"id":1,"ok":null})", true},
        {R"({"id":1,"ok":null})", R"({"id":2,"ok":null})", false},
        {R"({"id":7,"ok":"\n[…] [INFO] …"})", R"({"id":7,"ok":"\n[2025-01-01 10:00:00.000] [INFO] x y"})", true},
        {R"({"id":7,"ok":"…done"})", R"({"id":7,"ok":"not"})", false},
    };
    for (const auto& c : cases) {
        Captures captures;
        EXPECT_EQ(captures.match(c.shown, c.actual), c.matches) << c.shown << " / " << c.actual;
    }
}

TEST(ReadmeConventions, ANamedValueIsReusedAndEscapedForWhereItLands) {
    Captures captures;
    ASSERT_TRUE(captures.match(R"({"id":1,"ok":{"id":"<device id>","n":1}})", R"({"id":1,"ok":{"id":"d-9","n":1}})"));
    ASSERT_TRUE(captures.match(R"({"id":2,"ok":<devices>})", R"({"id":2,"ok":[{"id":"d-9"}]})"));
    EXPECT_EQ(captures.substitute(R"({"cmd":"x","args":{"deviceId":"<device id>"}})"),
              R"({"cmd":"x","args":{"deviceId":"d-9"}})");
    EXPECT_EQ(captures.substitute(R"({"cmd":"x","args":{"json":"{\"devices\":<devices>}"}})"),
              R"({"cmd":"x","args":{"json":"{\"devices\":[{\"id\":\"d-9\"}]}"}})");
    EXPECT_TRUE(captures.match(R"({"ok":[{"id":"<device id>"}]})", R"({"ok":[{"id":"d-9"}]})"));
    EXPECT_FALSE(captures.match(R"({"ok":[{"id":"<device id>"}]})", R"({"ok":[{"id":"d-8"}]})"));
}

TEST(ReadmeConventions, AnEllipsisLineStandsForAnyNumberOfLines) {
    Captures captures;
    EXPECT_TRUE(match_lines(captures, {"a", "…", "d"}, {"a", "b", "c", "d"}));
    EXPECT_TRUE(match_lines(captures, {"a", "…", "d"}, {"a", "d"}));
    EXPECT_FALSE(match_lines(captures, {"a", "d"}, {"a", "b", "d"}));
    EXPECT_FALSE(match_lines(captures, {"a"}, {}));
}

TEST(ReadmeConventions, CommandsSpanTheirContinuationLinesAndBridgeSessionsTheirTranscript) {
    const std::string text =
        "# One\n"
        "```console\n"
        "$ cat <<'EOF'\n"
        "hello\n"
        "EOF\n"
        "hello\n"
        "$ ./build/glowmere --stdio\n"
        "{\"id\":1,\"cmd\":\"greet\",\"args\":{\"name\":\"Ada\"}}\n"
        "{\"id\":1,\"ok\":\"…\"}\n"
        "```\n"
        "```sh\n"
        "$ make run\n"
        "curl http://127.0.0.1:9848/api/status\n"
        "```\n";
    const Readme readme = parse_readme(text, bash_complete);
    ASSERT_EQ(readme.sections.size(), 1u);
    const auto& steps = readme.sections[0].steps;
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].command, "cat <<'EOF'\nhello\nEOF");
    EXPECT_EQ(steps[0].shown, std::vector<std::string>{"hello"});
    EXPECT_EQ(steps[1].kind, StepKind::Bridge);
    EXPECT_EQ(steps[1].shown.size(), 2u);
    EXPECT_TRUE(steps[1].ends_block);
    ASSERT_EQ(readme.strays.size(), 1u);
    EXPECT_EQ(readme.strays[0].line, 13);
}

}  // namespace
}  // namespace glowmere::test::readme
