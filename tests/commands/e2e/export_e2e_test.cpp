// The four exports through `glowmere --stdio` on a device list made with the
// device commands: each file is read back by its documented layout (a
// Python reader written from the format descriptions), its statistics match
// the file, exports repeat byte for byte, failures leave the previous file as
// it was, and the program answers other commands while an export runs.

#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "e2e_support.hpp"
#include "support/temp_dir.hpp"

using namespace glowmere::test;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// The one effect id fills the definition's id, its display name and the computation's `effect_id`,
// so callers pick an effect by a single string. The parameter list is empty; values for parameters
// travel in the segment instead.
json builtin(const std::string& effect_id) {
    return {{"hfx_version", "1.0.0"},
            {"id", effect_id},
            {"metadata",
             {{"name", effect_id},
              {"author", {{"name", "Test"}}},
              {"description", "d"},
              {"version", "1.0.0"},
              {"tags", json::array()},
              {"created_at", "2025-01-01T00:00:00Z"},
              {"updated_at", "2025-01-01T00:00:00Z"}}},
            {"parameter", json::array()},
            {"computation", {{"model", "BuiltIn"}, {"effect_id", effect_id}}},
            {"capabilities",
             {{"category", "Animated"},
              {"animated", true},
              {"audio_reactive", false},
              {"composite", false},
              {"dimensions", json::array()}}}};
}

// Builds a segment with full opacity and a 500 ms linear fade-in, so its first frames are still
// fading. Tests that compare exact colours in frame 0 set `fade_in_ms` to 0 afterwards. `id`
// doubles as the label, and `parameter` is an empty object unless the caller passes values.
json segment(const std::string& id, const std::string& effect, std::uint64_t start, std::uint64_t end,
             std::uint32_t track, json parameter = json::object()) {
    return {{"id", id},
            {"label", id},
            {"effect_definition", builtin(effect)},
            {"start_ms", start},
            {"end_ms", end},
            {"track", track},
            {"blend_mode", "Normal"},
            {"opacity", 1.0},
            {"transition",
             {{"fade_in_ms", 500}, {"fade_out_ms", 0}, {"fade_in_easing", "Linear"}, {"fade_out_easing", "Linear"}}},
            {"parameter", parameter},
            {"automations", json::array()},
            {"color", "#ffffff"}};
}

// Starts from an ordinary solid segment on track 0 and then assigns the computation as a whole, so
// no `effect_id` of the built-in effect remains beside the Lua source. The 500 ms fade-in of
// `segment` is kept.
json lua_segment(const std::string& id, const std::string& source, std::uint64_t start, std::uint64_t end) {
    json s = segment(id, "volltonfarbe", start, end, 0);
    s["effect_definition"]["id"] = id;
    s["effect_definition"]["computation"] = {{"model", "Lua"}, {"source_code", source}};
    return s;
}

// A show whose every frame takes a script some work, however few LEDs it lights.
std::string slow_show(std::uint64_t duration) {
    // The sum is thrown away; it is there to cost time in each frame. Only LED 0 is set, so the
    // result stays small while the run time grows with the frame count.
    const json segments = {lua_segment(
        "busy", "function render() local s = 0 for k = 1, 20000 do s = s + k end set_led_rgb(0, 1, 0, 0) end", 0,
        duration)};
    return json{
        {"id", "slow"}, {"label", "Slow"}, {"duration_ms", duration}, {"segments", segments}, {"loop_active", false}}
        .dump();
}

// A rainbow under the whole show, a fire over its middle, a blue wash on one strip.
std::string show(std::uint64_t duration) {
    auto wash = segment("wash", "volltonfarbe", 0, duration, 0,
                        {{"farbe", {{"Color", {{"r", 0.0}, {"g", 0.0}, {"b", 1.0}, {"a", 1.0}}}}}});
    // "B1" is a fixture name standing in for an id, since the ids are known only once the bridge
    // has answered. The text has to go through `with_ids` before it is sent, or the wash names no
    // id the bridge handed out.
    wash["target_fixture_ids"] = {"B1"};
    wash["blend_mode"] = "Screen";
    wash["opacity"] = 0.5;
    // The fire covers the middle half: for a 2000 ms show it runs from 500 to 1500 ms, between
    // stretches where the rainbow and the wash play without it.
    const json segments = {segment("rainbow", "regenbogen", 0, duration, 2),
                           segment("fire", "feuer", duration / 4, 3 * duration / 4, 1), wash};
    return json{
        {"id", "show"}, {"label", "Show"}, {"duration_ms", duration}, {"segments", segments}, {"loop_active", false}}
        .dump();
}

// Runs the reader script on one export and returns the JSON it prints. The path goes into a shell
// command between single quotes, so it must not contain one itself.
json read_back(const std::string& format, const fs::path& file) {
    // Debian's interpreter, standard library only.
    const std::string command =
        "/usr/bin/python3 " GLOWMERE_FIXTURES_DIR "/../support/read_export.py " + format + " '" + file.string() + "'";
    // `out` stays empty both when the interpreter cannot be started and when the script prints
    // nothing; the two cases end in the same error object below. Output longer than the buffer
    // arrives in pieces and is joined here.
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
        ::pclose(pipe);
    }
    // With the error object, a lookup such as `["frames"]` gives null and the caller's comparison
    // fails with a readable value. Output that is not JSON makes `parse` throw, which GoogleTest
    // reports as a failure of the test.
    return json::parse(out.empty() ? "{\"error\": \"no output\"}" : out);
}

// A file that cannot be opened reads as an empty string, so comparing with a non-empty text also
// catches a file that has vanished.
std::string bytes_of(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Gives each test its own temporary folder and its own table of fixture ids, while the test body
// starts its own bridge. The usual order is: start the bridge, build the rig, turn fixture names
// in the sequence into ids with `with_ids`, export into `dir_`. Several tests count the entries of
// `dir_` to notice leftover temporary files, so anything extra written there changes those counts.
class ExportThroughTheBridge : public ::testing::Test {
protected:
    // Device A: two RGB strips on universes 1 and 2; device B: an RGBW strip on universe 3.
    void make_rig(BridgeProcess& p) {
        device_a_ = new_device(p, "add_device", {{"name", "A"}, {"ip", "127.0.0.1"}, {"port", 6454}});
        device_b_ = new_device(p, "add_device", {{"name", "B"}, {"ip", "127.0.0.1"}, {"port", 6454}});
        // 170 RGB LEDs take 510 of a universe's 512 channels, the most whole RGB LEDs that fit.
        // With the 30 of A2, device A has 200 LEDs or 600 bytes a frame, the number the TPM2
        // checks rest on.
        add_fixture(p, device_a_, "A1", 1, 170, "RGB");
        add_fixture(p, device_a_, "A2", 2, 30, "RGB");
        add_fixture(p, device_b_, "B1", 3, 20, "RGBW");
    }
    // Returns void because the `ASSERT_` macros need it. A failed assertion leaves only this
    // helper, not the calling test, which then goes on without an entry for this name in `ids_`.
    void add_fixture(BridgeProcess& p, const std::string& device, const std::string& name, std::uint16_t universe,
                     std::uint64_t leds, const std::string& type) {
        auto answer = p.call("add_fixture", {{"deviceId", device},
                                             {"universe", universe},
                                             {"name", name},
                                             {"ledType", type},
                                             {"startAddress", 1},
                                             {"ledCount", leds},
                                             {"pixelOffset", 0}});
        ASSERT_TRUE(answer.contains("ok")) << answer.dump();
        // Segments target fixtures by id: name the fixture's id after its name.
        ids_[name] = answer["ok"]["id"];
    }
    // Works on the serialized text and replaces each JSON string that equals a fixture name,
    // wherever it stands. The quotes are part of the match, so "A1" is not found inside a longer
    // string. A segment whose id or label equals a fixture name would be rewritten too, so the two
    // sets of names must stay apart.
    std::string with_ids(std::string sequence) {
        for (const auto& [name, id] : ids_) {
            const std::string quoted = "\"" + name + "\"";
            for (auto at = sequence.find(quoted); at != std::string::npos; at = sequence.find(quoted, at + 1))
                sequence.replace(at, quoted.size(), "\"" + id + "\"");
        }
        return sequence;
    }

    // Must stay declared before `dir_`: members are initialised in declaration order, and `dir_`
    // is made from this folder's path.
    glowmere::testing::TempDir folder_{"glowmere-export-e2e"};
    const fs::path dir_{folder_.path()};
    std::string device_a_, device_b_;
    // Fixture name to the id the bridge gave it; filled by `add_fixture` and read by `with_ids`,
    // so fixtures have to be added before a sequence is converted.
    std::map<std::string, std::string> ids_;
};

// Exports one show in each format and checks the answer's statistics against what the reader finds
// in the file. Every format gets a different frame rate except the two TPM2 variants, which share
// one so that their frames can be compared.
TEST_F(ExportThroughTheBridge, AllFourFormatsReadBackByTheirLayouts) {
    BridgeProcess p;
    make_rig(p);
    const std::string seq = with_ids(show(2000));

    auto tpm2 = p.call("export_tpm2", {{"sequenceJson", seq},
                                       {"path", dir_ / "show.tpm2"},
                                       {"framerate", 30},
                                       {"deviceId", device_a_},
                                       {"variant", "serial"}});
    ASSERT_TRUE(tpm2.contains("ok")) << tpm2.dump();
    // 2000 ms at 30 fps are 60 frames. Each carries 200 LEDs × 3 = 600 bytes plus 5 bytes of
    // framing, so the file has 60 × 605 = 36300 bytes; `bytes_per_frame` leaves the framing out.
    EXPECT_EQ(tpm2["ok"],
              json::parse(R"({"frame_count":60,"duration_ms":2000,"file_size":36300,"bytes_per_frame":600})"));
    auto serial = read_back("tpm2-serial", dir_ / "show.tpm2");
    EXPECT_EQ(serial["frames"], 60);
    EXPECT_EQ(serial["frame_bytes"], json::array({600}));
    EXPECT_EQ(serial["size"], tpm2["ok"]["file_size"]);

    auto net = p.call("export_tpm2", {{"sequenceJson", seq},
                                      {"path", dir_ / "show.tpm2net"},
                                      {"framerate", 30},
                                      {"deviceId", device_a_},
                                      {"variant", "net"}});
    ASSERT_TRUE(net.contains("ok")) << net.dump();
    auto packets = read_back("tpm2-net", dir_ / "show.tpm2net");
    EXPECT_EQ(packets["frames"], 60);
    // Same sequence, device and rate as the serial file, so the pixel data must agree once the
    // packets are put together; only the wrapping differs.
    EXPECT_EQ(packets["first_frame"], serial["first_frame"]);
    EXPECT_EQ(packets["size"], net["ok"]["file_size"]);

    auto wled =
        p.call("export_wled",
               {{"sequenceJson", seq}, {"path", dir_ / "show.wled"}, {"framerate", 40}, {"deviceId", device_b_}});
    ASSERT_TRUE(wled.contains("ok")) << wled.dump();
    auto header = read_back("wled", dir_ / "show.wled");
    EXPECT_EQ(header["fps"], 40);
    EXPECT_EQ(header["flags"], 1);  // RGBW
    EXPECT_EQ(header["leds"], 20);
    // 2000 ms at 40 fps.
    EXPECT_EQ(header["frames"], 80);
    EXPECT_EQ(header["crc_ok"], true);
    EXPECT_EQ(header["size"], wled["ok"]["file_size"]);
    EXPECT_EQ(wled["ok"]["frame_count"], 80);

    auto scn = p.call("export_scn",
                      {{"sequenceJson", seq}, {"path", dir_ / "show.scn"}, {"framerate", 25}, {"deviceId", device_a_}});
    ASSERT_TRUE(scn.contains("ok")) << scn.dump();
    auto blocks = read_back("scn", dir_ / "show.scn");
    // 2000 ms at 25 fps are 50 frames, 40 ms apart, which is where the stamps 0, 40 and 80 below
    // come from. Device A's two strips give the two blocks, listed from 0 with their 170 and 30
    // LEDs.
    EXPECT_EQ(blocks["records"], 50);
    EXPECT_EQ(blocks["blocks"], 2);
    EXPECT_EQ(blocks["duration"], 2000);
    EXPECT_EQ(blocks["descriptors"], json::parse("[[0, 0, 170], [1, 0, 30]]"));
    EXPECT_EQ(blocks["kinds"], json::array({"Pixs"}));
    EXPECT_EQ(blocks["first_stamps"], json::array({0, 40, 80}));
    EXPECT_EQ(blocks["size"], scn["ok"]["file_size"]);

    // This export takes no device id: it covers the whole rig, which is why the universes of both
    // devices, 1 to 3, are expected in one file.
    auto stream =
        p.call("export_artnet_stream", {{"sequenceJson", seq}, {"path", dir_ / "show.artnet"}, {"framerate", 20}});
    ASSERT_TRUE(stream.contains("ok")) << stream.dump();
    auto records = read_back("artnet", dir_ / "show.artnet");
    EXPECT_EQ(records["fps"], 20);
    EXPECT_EQ(records["frames"], 40);
    EXPECT_EQ(records["universes"], json::array({1, 2, 3}));
    EXPECT_EQ(records["records"], stream["ok"]["packet_count"]);
    EXPECT_EQ(stream["ok"]["universe_count"], 3);
    EXPECT_EQ(records["size"], stream["ok"]["file_size"]);

    // Exporting again gives the same bytes.
    const std::string first = bytes_of(dir_ / "show.artnet");
    // Writes over the same path, so the run also covers replacing an existing export and adds no
    // new name to the folder.
    ASSERT_TRUE(
        p.call("export_artnet_stream", {{"sequenceJson", seq}, {"path", dir_ / "show.artnet"}, {"framerate", 20}})
            .contains("ok"));
    EXPECT_EQ(bytes_of(dir_ / "show.artnet"), first);
    // The five are the .tpm2, .tpm2net, .wled, .scn and .artnet files. A temporary file left
    // behind by an export would make it six.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 5);
}

// Covers a refusal for a bad argument and one for lack of space. In both, the old content of the
// target must still be there afterwards.
TEST_F(ExportThroughTheBridge, FailuresLeaveThePreviousFile) {
    BridgeProcess p;
    make_rig(p);
    const std::string seq = with_ids(show(2000));
    const fs::path target = dir_ / "show.wled";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the bridge is asked to replace the file.
    std::ofstream(target, std::ios::binary) << "the previous export";

    auto bad_rate =
        p.call("export_wled", {{"sequenceJson", seq}, {"path", target}, {"framerate", 0}, {"deviceId", device_b_}});
    EXPECT_EQ(bad_rate["error"], "Ungueltige Framerate: 0 (erlaubt: 1-255)");
    EXPECT_EQ(bytes_of(target), "the previous export");

    // A small file system of its own, filled by the previous file.
    const fs::path small = dir_ / "small";
    fs::create_directories(small);
    // Mounting usually needs privileges. `GTEST_SKIP` returns from the test at this point, so on
    // such a machine the frame-rate half above has run but the test is listed as skipped.
    if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=16k") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here (" << std::strerror(errno) << "); the full-disk case is skipped";
    const fs::path on_small = small / "show.wled";
    std::ofstream(on_small, std::ios::binary) << "the previous export";
    // 120 frames of 600 bytes do not fit in 16 KiB.
    auto full = p.call(
        "export_tpm2",
        {{"sequenceJson", seq}, {"path", on_small}, {"framerate", 60}, {"deviceId", device_a_}, {"variant", "serial"}});
    // The file and the entry count are read while the tmpfs is still mounted; after the unmount
    // the same path shows the empty folder underneath.
    EXPECT_EQ(bytes_of(on_small), "the previous export");
    std::size_t entries =
        static_cast<std::size_t>(std::distance(fs::directory_iterator(small), fs::directory_iterator()));
    ::umount(small.c_str());
    // The fatal check comes after the unmount on purpose: an early return before it would leave
    // the tmpfs mounted inside the temporary folder.
    ASSERT_TRUE(full.contains("error")) << full.dump();
    // `rfind(text, 0) == 0` tests for a prefix. What follows the colon is not compared.
    EXPECT_EQ(full["error"].get<std::string>().rfind("Nicht genug freier Speicherplatz fuer den Export: ", 0), 0u)
        << full.dump();
    // One entry means the previous file alone, with no partial export beside it.
    EXPECT_EQ(entries, 1u);
}

TEST_F(ExportThroughTheBridge, AWriteFailureMidFileLeavesThePreviousFile) {
    // The program inherits a file-size limit, so its writes fail part way
    // (EFBIG) as they would on a full disk; SIGXFSZ stays ignored across exec.
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process that writes past its limit. Ignored, the write returns
    // an error instead, which the program can report.
    auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // The export needs 120 frames × 605 bytes = 72600 bytes, so a limit of 20000 is crossed in the
    // 34th frame. Only the soft limit is lowered; the hard limit stays, so this process can raise
    // its own again without privileges.
    small.rlim_cur = 20000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The bridge has to be started between setting and restoring the limit: it inherits what is in
    // force at that moment, while the test itself goes back to normal right after.
    BridgeProcess p;
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, old_handler);

    make_rig(p);
    const fs::path target = dir_ / "show.tpm2";
    std::ofstream(target, std::ios::binary) << "the previous export";
    auto answer = p.call("export_tpm2", {{"sequenceJson", with_ids(show(2000))},
                                         {"path", target},
                                         {"framerate", 60},
                                         {"deviceId", device_a_},
                                         {"variant", "serial"}});
    ASSERT_TRUE(answer.contains("error")) << answer.dump();
    const std::string text = answer["error"];
    // Only the start and the end of the message are pinned. The words between are left open, so
    // the check holds whichever write meets the limit.
    EXPECT_EQ(text.rfind("TPM2-Serial ", 0), 0u) << text;
    EXPECT_NE(text.find(" schreiben fehlgeschlagen: File too large"), std::string::npos) << text;
    EXPECT_EQ(bytes_of(target), "the previous export");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

// The SCN lines of the program's log, without their timestamps and level/target prefix.
std::vector<std::string> scn_log_lines(const std::string& log) {
    // A line must carry this level and target right after its first "] ", which closes the
    // timestamp; lines of other targets are dropped. "[time] [INFO] [export_commands] text"
    // becomes "text", and a warning keeps a "WARN " mark so that it cannot pass for an expected
    // info line.
    static const std::string prefix = "[INFO] [export_commands] ";
    static const std::string warn = "[WARN] [export_commands] ";
    std::vector<std::string> lines;
    std::istringstream in(log);
    std::string line;
    while (std::getline(in, line)) {
        const auto close = line.find("] ");
        if (close == std::string::npos) continue;
        const std::string rest = line.substr(close + 2);
        if (rest.rfind(prefix, 0) == 0) lines.push_back(rest.substr(prefix.size()));
        if (rest.rfind(warn, 0) == 0) lines.push_back("WARN " + rest.substr(warn.size()));
    }
    return lines;
}

// Exports twice from one program: first a device that passes, then the same device with a second
// strip that makes it unacceptable. The log must show the sampled frames in both runs, so the
// rendering and its logging come before the pixel-width check.
TEST_F(ExportThroughTheBridge, ScnLogsItsSampleFramesBeforeTheChecksAlsoWhenRefused) {
    BridgeProcess p;
    const std::string device = new_device(p, "add_device", {{"name", "S"}, {"ip", "127.0.0.1"}, {"port", 6454}});
    add_fixture(p, device, "S1", 1, 10, "RGB");
    // Full red from the first frame: every RGB LED (255, 0, 0), an RGBW LED
    // (255, 0, 0, 0) (its white is the smallest of the three).
    json red = segment("red", "volltonfarbe", 0, 5000, 0,
                       {{"farbe", {{"Color", {{"r", 1.0}, {"g", 0.0}, {"b", 0.0}, {"a", 1.0}}}}}});
    // Without this, frame 0 would lie at the start of the 500 ms fade and the sample would not be
    // full red.
    red["transition"]["fade_in_ms"] = 0;
    const std::string seq = json{
        {"id", "show"},
        {"label", "Show"},
        {"duration_ms", 5000},
        {"segments", json::array({red})},
        {"loop_active", false}}.dump();
    // 25 fps over 5 s: 125 frames, samples of frames 0 and 120.
    auto passed = p.call("export_scn",
                         {{"sequenceJson", seq}, {"path", dir_ / "show.scn"}, {"framerate", 25}, {"deviceId", device}});
    ASSERT_TRUE(passed.contains("ok")) << passed.dump();
    // Each sample shows the first four bytes of a universe: ff0000 is the first LED and the last
    // ff the red of the second. Ten red LEDs have one non-zero channel each, hence "10 non-zero".
    const std::vector<std::string> first = {
        "SCN export: 1 fixtures, framerate=25",
        "  Fixture 0: 10 LEDs, 3 bpp, universe=1, start_addr=1",
        "SCN export: 125 frames rendered, universes 1..1 (1 × 512 = 512 bytes/frame)",
        "  DMX Frame 0: 512 bytes, 10 non-zero, 1 universes",
        "  Frame 0: u0=[ff0000ff]",
        "  Frame 120: u0=[ff0000ff]",
        "SCN export: no ExportKonfiguration, using 1 fixtures as outputs",
    };
    EXPECT_EQ(scn_log_lines(p.read_app_log()), first);

    // An RGBW strip beside it: refused for its two pixel widths, after the samples.
    add_fixture(p, device, "S2", 2, 20, "RGBW");
    auto refused = p.call(
        "export_scn", {{"sequenceJson", seq}, {"path", dir_ / "mixed.scn"}, {"framerate", 25}, {"deviceId", device}});
    ASSERT_TRUE(refused.contains("error")) << refused.dump();
    EXPECT_EQ(refused["error"].get<std::string>().rfind(
                  "The .scn format can only carry a single color format per file (RGB or RGBW). This device mixes "
                  "pixel widths [3, 4].",
                  0),
              0u)
        << refused.dump();
    // The log is read from its beginning again, so the first run's lines come first. The second
    // run adds no "no ExportKonfiguration" line, because the refusal comes before that step.
    std::vector<std::string> both = first;
    // Now 10 + 20 LEDs give 30 non-zero bytes, and two universes double the frame to 1024 bytes.
    // The RGBW sample is one whole LED, ff000000, its white being 0.
    for (const char* line :
         {"SCN export: 2 fixtures, framerate=25", "  Fixture 0: 10 LEDs, 3 bpp, universe=1, start_addr=1",
          "  Fixture 1: 20 LEDs, 4 bpp, universe=2, start_addr=1",
          "SCN export: 125 frames rendered, universes 1..2 (2 × 512 = 1024 bytes/frame)",
          "  DMX Frame 0: 1024 bytes, 30 non-zero, 2 universes", "  Frame 0: u0=[ff0000ff] u1=[ff000000]",
          "  Frame 120: u0=[ff0000ff] u1=[ff000000]"})
        both.push_back(line);
    EXPECT_EQ(scn_log_lines(p.read_app_log()), both);
    EXPECT_FALSE(fs::exists(dir_ / "mixed.scn"));
}

TEST_F(ExportThroughTheBridge, ExportsRefusedAtOnceEachAnswerTheirOwnText) {
    // Exports that end at once, on their own thread or before it, answer
    // with their own text every time (a few at a time in flight).
    BridgeProcess p;
    make_rig(p);
    const std::string empty_device = new_device(p, "add_device", {{"name", "E"}, {"ip", "127.0.0.1"}, {"port", 6454}});
    // 1000 ms at the 1 fps used below is a single frame with no segments, so the one case that
    // gets as far as creating the file does so after very little work.
    const std::string one_frame =
        json{{"id", "s"}, {"label", "S"}, {"duration_ms", 1000}, {"segments", json::array()}, {"loop_active", false}}
            .dump();
    // Shared by all the cases, though only the last one may complain about it. The others must be
    // refused for their own reason first, which shows that their checks come before the file is
    // created.
    const std::string missing = (dir_ / "no-such-folder" / "show.wled").string();
    struct Case {
        std::string command;
        json args;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"export_wled",
         {{"sequenceJson", one_frame}, {"path", missing}, {"framerate", 0}, {"deviceId", device_b_}},
         "Ungueltige Framerate: 0 (erlaubt: 1-255)"},
        {"export_scn",
         {{"sequenceJson", one_frame}, {"path", missing}, {"framerate", 121}, {"deviceId", device_a_}},
         "Ungueltige Framerate: 121 (erlaubt: 1-120)"},
        {"export_wled",
         {{"sequenceJson", one_frame}, {"path", missing}, {"framerate", 1}, {"deviceId", "nope"}},
         "Device mit ID 'nope' nicht gefunden"},
        {"export_tpm2",
         {{"sequenceJson", one_frame},
          {"path", missing},
          {"framerate", 1},
          {"deviceId", empty_device},
          {"variant", "net"}},
         "Keine Fixtures in diesem Device konfiguriert."},
        {"export_wled",
         {{"sequenceJson", one_frame}, {"path", missing}, {"framerate", 1}, {"deviceId", device_b_}},
         std::string("Datei konnte nicht erstellt werden: ") + std::strerror(ENOENT)},
    };
    // 100 batches of 20 requests. The five cases take turns by `n % 5`, so each is sent four times
    // per batch and 400 times in total.
    constexpr int kExports = 2000;
    constexpr int kInFlight = 20;
    int wrong = 0;
    std::string first_wrong;
    for (int first = 0; first < kExports; first += kInFlight) {
        for (int n = first; n < first + kInFlight; ++n) {
            const Case& c = cases[static_cast<std::size_t>(n) % cases.size()];
            p.send_line(json{{"id", n}, {"cmd", c.command}, {"args", c.args}}.dump());
        }
        // Answers are fetched by request id, and the same modulo as in the sending loop finds the
        // text that belongs to it. An answer carrying another request's error therefore counts as
        // wrong.
        for (int n = first; n < first + kInFlight; ++n) {
            const Case& c = cases[static_cast<std::size_t>(n) % cases.size()];
            const json answer = p.wait_for_answer(n);
            // A missing "error" falls back to null, which equals no text, so an export that
            // unexpectedly succeeds is counted as well.
            if (answer.value("error", json()) == c.text) continue;
            if (wrong++ == 0) first_wrong = answer.dump();
        }
        p.take_events();
    }
    EXPECT_EQ(wrong, 0) << "first: " << first_wrong;
    EXPECT_FALSE(fs::exists(dir_ / "no-such-folder"));
}

TEST_F(ExportThroughTheBridge, OtherCommandsAreAnsweredWhileAnExportRuns) {
    BridgeProcess p;
    make_rig(p);
    // Long enough that the device list is answered well before the export ends.
    const std::string seq = slow_show(30000);
    // A small file (device B's 20 LEDs) from a script that takes its time.
    p.send_line(json{
        {"id", "export"},
        {"cmd", "export_wled"},
        {"args", {{"sequenceJson", seq}, {"path", dir_ / "long.wled"}, {"framerate", 60}, {"deviceId", device_b_}}}}
                    .dump());
    // The export was sent with `send_line`, which leaves its answer unread, so this call goes out
    // without waiting for the export to end.
    auto devices = p.call("list_devices");
    ASSERT_TRUE(devices.contains("ok")) << devices.dump();
    EXPECT_EQ(devices["ok"].size(), 2u);
    // An export answer that arrived while the call was waiting for its own would show up here, and
    // the test would then prove nothing about overlap.
    EXPECT_TRUE(p.take_stray().empty()) << "the export answered first";
    auto exported = p.wait_for_answer("export");
    ASSERT_TRUE(exported.contains("ok")) << exported.dump();
    // 30000 ms at 60 fps; calling the script once per frame is what keeps the export busy.
    EXPECT_EQ(exported["ok"]["frame_count"], 1800);
}

// Ends the program in the middle of an export of 600000 ms at 60 fps, which is 36000 frames or
// twenty times the work of the test above. Exit status, old file and folder are checked once the
// process is gone, so nothing can still change them.
TEST_F(ExportThroughTheBridge, StoppingTheProgramCallsOffARunningExport) {
    BridgeProcess p;
    make_rig(p);
    const fs::path target = dir_ / "long.wled";
    std::ofstream(target, std::ios::binary) << "the previous export";
    p.send_line(json{
        {"id", "export"},
        {"cmd", "export_wled"},
        {"args", {{"sequenceJson", slow_show(600000)}, {"path", target}, {"framerate", 60}, {"deviceId", device_b_}}}}
                    .dump());
    ASSERT_TRUE(p.call("list_devices").contains("ok"));  // the export is under way
    // Ten minutes of show take far longer than the wait: the export is
    // called off, its temporary file removed, and the program ends with 0.
    EXPECT_EQ(p.signal_and_wait(SIGTERM, std::chrono::seconds(20)), 0);
    EXPECT_EQ(bytes_of(target), "the previous export");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

// The rainbow at time 0 over n LEDs (n − 1 dividing 6 so that every hue is a
// multiple of 60°), as the RGB channel sends it: each component 0 or 255.
std::string rainbow_hex(std::size_t n) {
    static const char* kSixths[] = {"ff0000", "ffff00", "00ff00", "00ffff", "0000ff", "ff00ff"};
    std::string out;
    // For n = 4 the index i × 6 / 3 runs 0, 2, 4, 6 and gives red, green, blue and, through the
    // modulo, red again. For n = 7 it visits all six colours and returns to red. n must be 2, 3, 4
    // or 7; with 1 the division would be by zero.
    for (std::size_t i = 0; i < n; ++i) out += kSixths[(i * 6 / (n - 1)) % 6];
    return out;
}

// Each device must show a complete rainbow over its own LEDs, not its share of one stretched over
// the rig's 11. The strips differ in length, 4 and 7, so that mixing them up changes the expected
// colours.
TEST_F(ExportThroughTheBridge, EachDeviceIsExportedOverItsOwnFixtures) {
    BridgeProcess p;
    const std::string a = new_device(p, "add_device", {{"name", "A"}, {"ip", "127.0.0.1"}, {"port", 6454}});
    const std::string b = new_device(p, "add_device", {{"name", "B"}, {"ip", "127.0.0.1"}, {"port", 6454}});
    add_fixture(p, a, "A1", 1, 4, "RGB");
    add_fixture(p, b, "B1", 2, 7, "RGB");
    // Numbers the rig's pixels: B1 starts at pixel 4 of the whole rig.
    p.call("apply_device_config");
    auto devices = p.call("list_devices");
    ASSERT_TRUE(devices.contains("ok")) << devices.dump();
    // Both fixtures were added with offset 0, so the 4 proves that the rig-wide numbering took
    // place. Without it the test could not tell whether an export disregards that offset.
    EXPECT_EQ(devices["ok"][1]["fixtures"][0]["pixel_offset"], 4) << devices.dump();

    auto rainbow = segment("rainbow", "regenbogen", 0, 1000, 0);
    rainbow["transition"]["fade_in_ms"] = 0;
    const std::string seq =
        json{{"id", "show"}, {"label", "Show"}, {"duration_ms", 1000}, {"segments", {rainbow}}, {"loop_active", false}}
            .dump();
    // The device id names the file, so the two exports do not overwrite each other.
    for (const auto& [device, leds] : {std::pair{a, std::size_t{4}}, std::pair{b, std::size_t{7}}}) {
        const fs::path file = dir_ / (device + ".tpm2");
        auto answer = p.call(
            "export_tpm2",
            {{"sequenceJson", seq}, {"path", file}, {"framerate", 10}, {"deviceId", device}, {"variant", "serial"}});
        ASSERT_TRUE(answer.contains("ok")) << answer.dump();
        EXPECT_EQ(read_back("tpm2-serial", file)["frame0"], rainbow_hex(leds)) << leds << " LEDs";
    }

    // The Art-Net stream: each device's universe holds its own rainbow.
    auto stream =
        p.call("export_artnet_stream", {{"sequenceJson", seq}, {"path", dir_ / "show.artnet"}, {"framerate", 10}});
    ASSERT_TRUE(stream.contains("ok")) << stream.dump();
    auto records = read_back("artnet", dir_ / "show.artnet");
    ASSERT_EQ(records["universes"], json::array({1, 2})) << records.dump();
    // The universes are strings here because they are keys of a JSON object in the reader's
    // output.
    for (const auto& [universe, leds] : {std::pair{"1", std::size_t{4}}, std::pair{"2", std::size_t{7}}}) {
        const std::string data = records["first_data"][universe];
        EXPECT_EQ(data.substr(0, leds * 6), rainbow_hex(leds)) << "universe " << universe;
        // An LED is six hex digits, so device A's colours end at digit 24 and device B's at 42.
        // Everything after that must be zero, which rules out pixels of the other device in the
        // same universe.
        EXPECT_EQ(data.find_first_not_of('0', leds * 6), std::string::npos) << "universe " << universe;
    }
}

}  // namespace
