// The four export commands through the dispatcher: their statistics and
// every refusal, in the order the checks run.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "command_harness.hpp"
#include "engine/timeline/sequence_json.hpp"
#include "export/export_rig.hpp"

namespace glowmere {
namespace {

namespace fs = std::filesystem;
using exports::testing::device;
using exports::testing::kRed;
using exports::testing::sequence;
using exports::testing::solid;
using exports::testing::strip;
using nlohmann::json;

// Runs the four export commands through the dispatcher and compares their statistics, their
// refusal texts and what they leave on disk. The fixture gives a test its own directory and a
// harness; set_devices fills the shared state, single builds the arguments for one device, and
// call sends them. The refusal tests rely on the order of the checks, so the arguments of a case
// must pass whatever is checked earlier. A failed export may neither leave a new file nor damage
// an existing one, and the last test forces this with a file-size limit.
std::string sequence_json(std::uint64_t duration = 1000) {
    return engine::serialize_sequence_pretty(sequence(duration, {solid("s", kRed, 0, duration)}));
}

class ExportCommands : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps parallel runs apart and the test name keeps the tests of one run
        // apart, so no two of them share a directory.
        dir_ = fs::temp_directory_path() / ("glowmere-export-commands-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A crashed earlier run with the same process id may have left files here, and the tests
        // count and look for files, so the directory has to start out empty.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Replaces the whole device list, so a second call does not add to the first.
    void set_devices(std::vector<project::Device> devices) {
        h.with_state([&](testing::StateView& s) { s.devices = std::move(devices); });
    }
    testing::CommandReplyView call(const std::string& command, const json& args) {
        return h.call(command, args.dump());
    }

    // Arguments for an export of one device. export_tpm2 needs a "variant" added, and the Art-Net
    // stream has "deviceId" erased because it covers all devices. Without a sequence given, one
    // second of solid colour is used.
    json single(const std::string& path, std::uint32_t fps, const std::string& device_id,
                const std::string& seq = sequence_json()) {
        return {{"sequenceJson", seq}, {"path", path}, {"framerate", fps}, {"deviceId", device_id}};
    }

    testing::CommandHarness h{testing::CommandHarness::Options{false}};
    fs::path dir_;
};

TEST_F(ExportCommands, StatisticsMatchTheFiles) {
    // Device d has 2 LEDs, so 6 bytes a frame, and e has 3 LEDs on universe 2, so 9 bytes. The
    // different sizes show that an export picked the right device.
    set_devices({device("d", {strip("a", 2)}), device("e", {strip("b", 3, 2)})});
    const auto tpm2 = dir_ / "show.tpm2";
    auto args = single(tpm2, 30, "d");
    args["variant"] = "serial";
    auto reply = call("export_tpm2", args);
    ASSERT_TRUE(reply.ok) << reply.json;
    // Each frame is 6 bytes of colour and 5 bytes around it: 30 × 11 = 330. bytes_per_frame counts
    // the colour bytes only.
    EXPECT_EQ(reply.json, R"({"frame_count":30,"duration_ms":1000,"file_size":330,"bytes_per_frame":6})");
    EXPECT_EQ(fs::file_size(tpm2), 330u);

    reply = call("export_wled", single(dir_ / "show.wled", 30, "e"));
    ASSERT_TRUE(reply.ok) << reply.json;
    // The 9 bytes are the 3 LEDs of device e with 3 bytes each.
    EXPECT_EQ(reply.json, R"({"frame_count":30,"duration_ms":1000,"file_size":290})");  // 20 + 30 × 9

    reply = call("export_scn", single(dir_ / "show.scn", 30, "d"));
    ASSERT_TRUE(reply.ok) << reply.json;
    EXPECT_EQ(reply.json, R"({"frame_count":30,"duration_ms":1000,"file_size":31744})");  // 512 + 30 × 1024 + 512

    // No device is named, so both go into the stream, with one packet per universe and frame: 30 ×
    // 2 = 60.
    reply = call("export_artnet_stream",
                 {{"sequenceJson", sequence_json()}, {"path", dir_ / "show.artnet"}, {"framerate", 30}});
    ASSERT_TRUE(reply.ok) << reply.json;
    // Universes 1 and 2, 30 frames: 12 + 60 × 532 bytes.
    EXPECT_EQ(reply.json,
              R"({"frame_count":30,"duration_ms":1000,"file_size":31932,"packet_count":60,"universe_count":2})");
}

// The highest rates have to carry through to a written file and not just pass the range check. The
// sequence lasts 50 ms to keep it short, which is 6 frames at 120 per second.
TEST_F(ExportCommands, HighestFrameRatesPass) {
    set_devices({device("d", {strip("a", 2)})});
    EXPECT_TRUE(call("export_scn", single(dir_ / "a.scn", 120, "d", sequence_json(50))).ok);
    EXPECT_TRUE(call("export_wled", single(dir_ / "a.wled", 255, "d", sequence_json(50))).ok);
}

// 1 up to 120 frames per second for SCN, up to 255 for the other formats: a
// rate in range goes on to the device lookup (no devices here), one outside
// is refused with the format's range.
TEST_F(ExportCommands, EachFormatTakesOneUpToItsHighestRate) {
    const struct {
        const char* command;
        std::uint32_t highest;
        // The text of the check that follows the rate check. Getting it proves that the rate was
        // accepted, without having to write a file.
        const char* next_check;
    } formats[] = {
        {"export_scn", 120, "Device mit ID 'nope' nicht gefunden"},
        {"export_wled", 255, "Device mit ID 'nope' nicht gefunden"},
        {"export_tpm2", 255, "Device mit ID 'nope' nicht gefunden"},
        {"export_artnet_stream", 255, "Keine Geraete mit Fixtures konfiguriert."},
    };
    const std::string path = dir_ / "out.bin";
    for (const auto& f : formats) {
        const std::string range = " (erlaubt: 1-" + std::to_string(f.highest) + ")";
        // Both edges are tried from both sides. For SCN that means 0 and 121 are refused, while 1
        // and 120 go on to the next check.
        const std::pair<std::uint32_t, std::string> rates[] = {
            {0, "Ungueltige Framerate: 0" + range},
            {1, f.next_check},
            {f.highest, f.next_check},
            {f.highest + 1, "Ungueltige Framerate: " + std::to_string(f.highest + 1) + range},
        };
        for (const auto& [rate, text] : rates) {
            auto args = single(path, rate, "nope");
            // The variant is checked before the device is looked up, so without a valid one the
            // expected text would not be reached.
            if (std::string(f.command) == "export_tpm2") args["variant"] = "net";
            if (std::string(f.command) == "export_artnet_stream") args.erase("deviceId");
            EXPECT_EQ(call(f.command, args).text(), text) << f.command << " " << rate;
        }
    }
}

// Each case passes every check before its own.
TEST_F(ExportCommands, Refusals) {
    // One refusal: the command, its arguments, the devices in the state, and the exact text
    // expected.
    struct Case {
        const char* name;
        std::string command;
        // A function and not a finished value, so the arguments are built when the case runs.
        std::function<json()> args;
        std::vector<project::Device> devices;
        std::string text;
        // Defaults to false, so only the case that needs a poisoned lock has to say so.
        bool poisoned = false;
    };
    const std::string good = sequence_json();
    const std::string path = dir_ / "out.bin";
    // Returns a function for the args field. It captures copies, because it runs long after this
    // call has returned and the variant parameter is gone.
    const auto with_variant = [&](std::string variant) {
        return [=, this] {
            auto a = single(path, 30, "d");
            a["variant"] = variant;
            return a;
        };
    };
    // A device named d with an optional port configuration. std::nullopt stands for a device
    // without one, which the cases on colour format and channel align use.
    auto scn_device = [](std::vector<project::LedFixture> fixtures, std::optional<project::ExportKonfiguration> k) {
        auto d = device("d", std::move(fixtures));
        d.export_konfiguration = std::move(k);
        return d;
    };
    // Takes the universe before the address, while ControllerPort is filled with the address
    // first. Swapping the two here would still compile, since both are 16-bit numbers.
    auto port = [](std::string name, std::uint16_t pixels, std::uint16_t universe, std::uint16_t address, bool aux) {
        return project::ControllerPort{std::move(name), pixels, address, universe, engine::LedType::RGB, aux};
    };
    // Four bytes per LED against the three of an RGB strip, which gives the mixed widths [3, 4] in
    // the refusal.
    auto rgbw = strip("w", 10, 2, engine::LedType::RGBW);
    // Differs from the plain strip beside it only in this flag and its universe, so the mixed
    // setting is the one thing left to refuse.
    auto aligned = strip("al", 10, 2);
    aligned.channel_align = true;
    // One more than the 32 ports the table holds.
    std::vector<project::ControllerPort> ports33;
    for (int i = 0; i < 33; ++i) ports33.push_back(port(fmt::format("P{}", i), 0, 1, 1, false));
    // A fixture that exists but has no LEDs. It passes the check for missing fixtures and fails at
    // the one for missing LEDs.
    auto no_leds = strip("z", 0);

    // Sizes are picked to sit just past a limit. 170 RGB LEDs take 510 bytes and fit one universe
    // of 512, while 171 take 513 and spill into the next, so a strip of 171 from universe 3 covers
    // 3 and 4. 21846 LEDs make 65538 bytes, just over TPM2's 65535, where 21845 would fit exactly,
    // and 65536 LEDs make the 196608 bytes in the WLED text. 'Port 2' starts at address 301, which
    // the text counts from zero as channel 300.
    const std::vector<Case> cases = {
        {"sequence JSON, before the unknown device",
         "export_wled",
         [&] { return single(path, 30, "nope", "{"); },
         {},
         "Ungueltige Sequence-JSON: EOF while parsing an object at line 1 column 1"},
        {"frame rate 0",
         "export_scn",
         [&] { return single(path, 0, "nope"); },
         {},
         "Ungueltige Framerate: 0 (erlaubt: 1-120)"},
        {"frame rate 121 for SCN",
         "export_scn",
         [&] { return single(path, 121, "nope"); },
         {},
         "Ungueltige Framerate: 121 (erlaubt: 1-120)"},
        {"frame rate 256",
         "export_wled",
         [&] { return single(path, 256, "nope"); },
         {},
         "Ungueltige Framerate: 256 (erlaubt: 1-255)"},
        {"TPM2 variant",
         "export_tpm2",
         with_variant("Serial"),
         {},
         "Unbekannte TPM2-Variante: 'Serial' (erwartet 'serial' oder 'net')"},
        {"TPM2 variant with a blank",
         "export_tpm2",
         with_variant(" net"),
         {},
         "Unbekannte TPM2-Variante: ' net' (erwartet 'serial' oder 'net')"},
        {"poisoned state",
         "export_wled",
         [&] { return single(path, 30, "d"); },
         {device("d", {strip("a", 1)})},
         "Mutex-Sperre fehlgeschlagen: poisoned lock: another task failed inside",
         true},
        {"unknown device",
         "export_wled",
         [&] { return single(path, 30, "nope"); },
         {device("d", {strip("a", 1)})},
         "Device mit ID 'nope' nicht gefunden"},
        {"device without fixtures",
         "export_scn",
         [&] { return single(path, 30, "d"); },
         {device("d", {})},
         "Keine Fixtures in diesem Device konfiguriert."},
        {"no device with fixtures",
         "export_artnet_stream",
         [&] {
             // Built by hand, since the stream takes no device id. The device exists but has no
             // fixtures, and for the stream that is the same as having no device.
             return json{{"sequenceJson", good}, {"path", path}, {"framerate", 30}};
         },
         {device("d", {})},
         "Keine Geraete mit Fixtures konfiguriert."},
        {"fixtures without LEDs",
         "export_wled",
         [&] { return single(path, 30, "d"); },
         {device("d", {no_leds})},
         "No LEDs configured"},
        {"one device without LEDs ends the Art-Net stream",
         "export_artnet_stream",
         [&] {
             // Device d alone could be exported. Device e is not skipped for having no LEDs; it
             // makes the whole stream fail.
             return json{{"sequenceJson", good}, {"path", path}, {"framerate", 30}};
         },
         {device("d", {strip("a", 1)}), device("e", {no_leds})},
         "No LEDs configured"},
        {"empty sequence",
         "export_wled",
         [&] { return single(path, 30, "d", sequence_json(0)); },
         {device("d", {strip("a", 1)})},
         "Sequence has duration of 0"},
        {"SCN: two aux ports",
         "export_scn",
         [&] { return single(path, 30, "d"); },
         {scn_device({strip("a", 170)},
                     project::ExportKonfiguration{
                         {port("A", 170, 1, 1, false), port("X", 0, 8, 1, true), port("Y", 0, 9, 1, true)}, 3})},
         "The .scn format has only been observed with a single aux DMX stream (\"Aux1\"); this configuration marks 2 "
         "ports as aux."},
        {"SCN: aux and pixel universes",
         "export_scn",
         [&] { return single(path, 30, "d"); },
         {scn_device({strip("a", 170), strip("b", 171, 3)},
                     project::ExportKonfiguration{{port("A", 170, 1, 1, false), port("X", 0, 4, 1, true)}, 2})},
         "A fixture spans both the aux DMX universe and pixel universes (universes [3, 4]) — move it entirely into "
         "one of the two."},
        {"SCN: below the anchor",
         "export_scn",
         [&] { return single(path, 30, "d"); },
         {scn_device({strip("a", 170, 5), strip("b", 171, 4)},
                     project::ExportKonfiguration{{port("A", 170, 5, 1, false)}, 1})},
         "A fixture spans universes [4, 5] and crosses below the lowest pixel-port universe 5 — the .scn pixel block "
         "cannot store universes below its anchor. Move the fixture fully above it, or lower the port's start "
         "universe to cover it."},
        {"SCN: no pixel fixture",
         "export_scn",
         [&] { return single(path, 30, "d"); },
         {scn_device({strip("a", 170, 1)}, project::ExportKonfiguration{{port("A", 170, 5, 1, false)}, 1})},
         "Keine Pixel-Fixtures in diesem Device konfiguriert."},
        {"SCN: aux inside the pixel range",
         "export_scn",
         [&] { return single(path, 30, "d"); },
         {scn_device({strip("a", 170, 1), strip("b", 170, 3)},
                     project::ExportKonfiguration{
                         {port("A", 170, 1, 1, false), port("B", 170, 3, 1, false), port("X", 0, 2, 1, true)}, 3})},
         "The aux DMX universe 2 lies inside the pixel universe range 1..3 — the .scn pixel block is contiguous, so "
         "the aux universe must sit outside it."},
        {"SCN: two colour formats",
         "export_scn",
         [&] { return single(path, 30, "d"); },
         {scn_device({strip("a", 10), rgbw}, std::nullopt)},
         "The .scn format can only carry a single color format per file (RGB or RGBW). This device mixes pixel widths "
         "[3, 4].\n\nIf one of these is an aux DMX channel (e.g. a single DMX fixture on its own universe), mark its "
         "port with the 'Aux' checkbox in the export dialog — aux data is stored as a separate stream and does not "
         "count as pixels. Otherwise split the export per LED type."},
        {"SCN: mixed channel align",
         "export_scn",
         [&] { return single(path, 30, "d"); },
         {scn_device({strip("a", 10), aligned}, std::nullopt)},
         "The .scn format stores one pixel-to-universe mapping rule for the whole file, but the fixtures of this "
         "device mix 'Channel Align' on and off. Set it identically on every fixture, then export again."},
        {"SCN: 33 ports",
         "export_scn",
         [&] { return single(path, 30, "d"); },
         {scn_device({strip("a", 170)}, project::ExportKonfiguration{ports33, 33})},
         "The .scn descriptor table holds at most 32 ports; this configuration has 33."},
        {"SCN: outputs read what is not rendered",
         "export_scn",
         [&] { return single(path, 30, "d"); },
         {scn_device(
             {strip("a", 100)},
             project::ExportKonfiguration{{port("Port 1", 100, 1, 1, false), port("Port 2", 10, 1, 301, false)}, 2})},
         "The .scn output descriptors do not match the rendered DMX data — the exported file would not reproduce the "
         "live output.\n\nAffected outputs: 'Port 2' (universe +0, channel 300)\n\nCorrect the port's start universe "
         "/ start address so it matches the fixtures behind it."},
        {"file cannot be created",
         "export_wled",
         [&] { return single((dir_ / "missing" / "x.wled").string(), 30, "d"); },
         {device("d", {strip("a", 1)})},
         "Datei konnte nicht erstellt werden: No such file or directory"},
        {"TPM2 writer",
         "export_tpm2",
         with_variant("serial"),
         {device("d", {strip("a", 21846)})},
         "Frame 0 ist 65538 Byte gross, TPM2 erlaubt max. 65535 Byte/Frame"},
        {"WLED writer",
         "export_wled",
         [&] { return single(path, 30, "d", sequence_json(30)); },
         {device("d", {strip("a", 65536)})},
         "Fehler beim Schreiben der .wled-Datei: Frame 0 hat ungueltige Groesse: 196608 (erwartet 0)"},
        {"Art-Net stream writer",
         "export_artnet_stream",
         [&] { return json{{"sequenceJson", good}, {"path", path}, {"framerate", 30}}; },
         {device("d", {strip("a", 1, 40000)})},
         "Invalid universe address 40000: Art-Net PortAddress must be from 0 to 32_767. Got 40000"},
    };
    for (const auto& c : cases) {
        // Each case gets a new harness, so neither the devices nor a poisoned lock can reach the
        // next one.
        testing::CommandHarness harness{testing::CommandHarness::Options{false}};
        harness.with_state([&](testing::StateView& s) { s.devices = c.devices; });
        // The devices are already in place and include the one asked for, so only the lock can be
        // the reason for the refusal.
        if (c.poisoned) harness.poison_state();
        auto reply = harness.call(c.command, c.args().dump());
        // Not fatal, so one wrong case does not hide the others; the case name tells them apart.
        EXPECT_FALSE(reply.ok) << c.name;
        EXPECT_EQ(reply.text(), c.text) << c.name;
        // This also holds for the writer cases, which fail only once the export has begun: no
        // partial file may stay at the path.
        EXPECT_FALSE(fs::exists(path)) << c.name;
    }
}

// Write failures at the last flush: the file-size limit lets the buffered
// bytes fail only there (it works as root too).
TEST_F(ExportCommands, ExportsEndingAtOnceAnswerTheirOwnText) {
    // Each export's thread ends at once; many are under way together.
    set_devices({device("empty", {})});
    // The expected text is kept next to each future, so an answer that went to the wrong caller
    // shows up as a mismatch.
    std::vector<std::pair<std::future<testing::CommandReplyView>, std::string>> calls;
    for (int i = 0; i < 200; ++i) {
        // Even numbers ask for an unknown device and odd ones for the empty device, so
        // neighbouring calls expect different texts.
        const bool unknown = i % 2 == 0;
        calls.emplace_back(
            h.start("export_wled", single(dir_ / "x.wled", 30, unknown ? "nope" : "empty").dump()),
            unknown ? "Device mit ID 'nope' nicht gefunden" : "Keine Fixtures in diesem Device konfiguriert.");
    }
    for (auto& [answer, text] : calls) {
        // The calls may finish in any order. Waiting in starting order is enough, and the limit
        // turns a lost answer into a failure where the test would otherwise hang.
        ASSERT_EQ(answer.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        const auto reply = answer.get();
        EXPECT_FALSE(reply.ok);
        EXPECT_EQ(reply.text(), text);
    }
}

TEST_F(ExportCommands, FailedFinalFlushIsReportedAndKeepsThePreviousFile) {
    set_devices({device("d", {strip("a", 1)})});
    const std::pair<std::string, std::string> cases[] = {
        {"export_tpm2", "TPM2 Flush fehlgeschlagen: File too large"},
        // The CRC goes into the header last, which flushes the buffered frames first.
        {"export_wled", "Fehler beim Schreiben der .wled-Datei: CRC32 schreiben fehlgeschlagen: File too large"},
        {"export_scn", "Fehler beim Schreiben der .scn-Datei: File too large"},
        {"export_artnet_stream", "ArtNet-Stream Flush fehlgeschlagen: File too large"},
    };
    // Kept so that the limit can be put back after each command.
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default this signal ends the process when a write passes the limit. Once it is ignored,
    // the write fails with "File too large", which is the text expected above.
    auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
    for (const auto& [command, text] : cases) {
        const auto target = dir_ / ("previous-" + command);
        // Written before the limit drops, as its 8 bytes would already be too many. The temporary
        // stream closes at the end of the statement, so the content is on disk by then.
        std::ofstream(target) << "previous";
        // 100 ms at 10 frames per second is a single frame of one LED, small enough to stay in the
        // buffer until the final flush.
        json args = single(target, 10, "d", sequence_json(100));
        if (command == "export_tpm2") args["variant"] = "net";
        if (command == "export_artnet_stream") args.erase("deviceId");
        struct rlimit small = saved;
        // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise
        // the soft one again without special rights.
        small.rlim_cur = 4;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        // The limit applies to the whole process, so it covers only this call and is lifted before
        // any check can write output.
        auto reply = call(command, args);
        ::setrlimit(RLIMIT_FSIZE, &saved);
        EXPECT_FALSE(reply.ok) << command;
        EXPECT_EQ(reply.text(), text);
        std::ifstream in(target);
        std::string kept((std::istreambuf_iterator<char>(in)), {});
        // The old content survives the failed export, so the target may not be emptied or
        // overwritten before the new data is complete.
        EXPECT_EQ(kept, "previous") << command;
    }
    ::signal(SIGXFSZ, old_handler);
    // Just the four earlier targets may remain; a fifth entry would be something a failed export
    // left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 4);
}

}  // namespace
}  // namespace glowmere
