// The four exports end to end over a scripted frame source: the file on disk,
// the statistics, and what a failure leaves behind.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "export/artnet_stream_export.hpp"
#include "export/scn_export.hpp"
#include "export/sinks.hpp"
#include "export/tpm2_export.hpp"
#include "export/wled_export.hpp"
#include "support/log_capture.hpp"
#include "support/temp_dir.hpp"
#include "util/log.hpp"

namespace glowmere::exports {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::bytes_of;
using testing::slice;

// frames[d][i]: device d's bytes at frame i.
class ScriptedSource final : public FrameSource {
public:
    explicit ScriptedSource(std::vector<std::vector<Bytes>> frames) : frames_(std::move(frames)) {}
    // The index is recorded before the stop check, so a frame that is called off still shows up in
    // `rendered`. A device or frame the script lacks makes `at` throw, so a test that gives an
    // empty script also proves that the export is refused before it asks for pixels.
    bool render(std::uint64_t index, std::span<std::vector<std::uint8_t>> devices) override {
        rendered.push_back(index);
        if (index == stop_at) return false;
        for (std::size_t d = 0; d < devices.size(); ++d) devices[d] = frames_.at(d).at(index);
        return true;
    }
    // The default is the largest 64-bit index, which no script here reaches, so rendering runs to
    // the end unless a test lowers it.
    std::uint64_t stop_at = ~std::uint64_t{0};
    std::vector<std::uint64_t> rendered;

private:
    std::vector<std::vector<Bytes>> frames_;
};

// The LED type stays at the ExportFixture default, and the tests pair it with spans of three
// channels per LED. The offset counts pixels, not bytes.
ExportFixture rgb_fixture(std::uint64_t leds, std::uint64_t offset = 0) {
    ExportFixture f;
    f.led_count = leds;
    f.pixel_offset = offset;
    return f;
}

// The three lists belong together by index and nothing here checks their lengths. An empty colour
// order leaves that fixture's bytes as rendered.
ExportDevice device(std::vector<ExportFixture> fixtures, std::vector<ExportChannelSpan> spans,
                    std::vector<Bytes> orders) {
    ExportDevice d;
    d.fixtures = std::move(fixtures);
    d.spans = std::move(spans);
    d.color_orders = std::move(orders);
    return d;
}

// `bytes_per_frame` has to match the scripted frames by hand, for example 2 LEDs × 3 channels = 6.
// The duration is free: it is not derived from the frame count.
OfflineRenderPlan plan_of(std::uint64_t frames, std::uint64_t bytes_per_frame, std::uint64_t duration) {
    OfflineRenderPlan plan;
    plan.frame_count = frames;
    plan.bytes_per_frame = bytes_per_frame;
    plan.duration_ms = duration;
    return plan;
}

class FormatExports : public ::testing::Test {
protected:
    // A file that cannot be opened reads as empty bytes rather than failing, so a missing export
    // shows up as a content or size mismatch.
    static Bytes read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    // The temporary stream is destroyed at the end of the statement, so the text is flushed and
    // the file closed before an export touches the same path.
    static void put(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
    // Counts whatever lies directly in the folder under any name, so a partial file left behind by
    // a failed export is noticed too.
    std::size_t entry_count() const {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
    }

    // Must stay declared before `dir_`, which is initialised from its path. Each test gets a
    // folder of its own, so the entry counts start at zero.
    glowmere::testing::TempDir folder_{"glowmere-format-exports"};
    const fs::path dir_{folder_.path()};
};

// One device with 2 RGB LEDs over three frames. The 18 values are all different, so a swapped,
// dropped or repeated byte cannot go unnoticed.
const std::vector<Bytes> kThreeFrames{bytes_of({1, 2, 3, 4, 5, 6}), bytes_of({7, 8, 9, 10, 11, 12}),
                                      bytes_of({13, 14, 15, 16, 17, 18})};

// Order {1, 0, 2} picks the source byte for each output position, so LED (1, 2, 3) is written as
// (2, 1, 3). Each frame becomes 4 bytes of header with the size 6 high byte first, 6 data bytes
// and the end byte 0x36: 11 bytes, and 3 × 11 = 33 for the file.
TEST_F(FormatExports, Tpm2SerialWithColourOrder) {
    ScriptedSource source({kThreeFrames});
    const auto dev = device({rgb_fixture(2)}, {{2, 3, 1, 1, false}}, {bytes_of({1, 0, 2})});
    const fs::path target = dir_ / "show.tpm2";
    auto stats = export_tpm2(source, plan_of(3, 6, 100), dev, Tpm2Form::Serial, target);
    ASSERT_TRUE(stats.ok()) << stats.error();
    const Bytes expected = bytes_of({0xC9, 0xDA, 0, 6, 2,  1,  3,  5,  4,  6,  0x36,  //
                                     0xC9, 0xDA, 0, 6, 8,  7,  9,  11, 10, 12, 0x36,  //
                                     0xC9, 0xDA, 0, 6, 14, 13, 15, 17, 16, 18, 0x36});
    EXPECT_EQ(read(target), expected);
    ExportStats want;
    want.frame_count = 3;
    want.duration_ms = 100;
    want.file_size = 33;
    want.bytes_per_frame = 6;
    EXPECT_EQ(*stats, want);
    EXPECT_EQ(source.rendered, (std::vector<std::uint64_t>{0, 1, 2}));
}

// 21845 LEDs × 3 = 65535 bytes would just fit the 16-bit size field; one LED more gives 65538. The
// refusal has to come from the plan alone, and the file already at the target must survive it.
TEST_F(FormatExports, Tpm2OversizedFrameIsRefusedBeforeRendering) {
    ScriptedSource source({});
    const auto dev = device({rgb_fixture(21846)}, {{21846, 3, 1, 1, false}}, {{}});
    put(dir_ / "show.tpm2", "previous");
    auto stats = export_tpm2(source, plan_of(3, 65538, 100), dev, Tpm2Form::Serial, dir_ / "show.tpm2");
    ASSERT_FALSE(stats.ok());
    EXPECT_EQ(stats.error(), "Frame 0 ist 65538 Byte gross, TPM2 erlaubt max. 65535 Byte/Frame");
    EXPECT_TRUE(source.rendered.empty());
    EXPECT_EQ(read(dir_ / "show.tpm2"), bytes_of({'p', 'r', 'e', 'v', 'i', 'o', 'u', 's'}));
}

// The file is a 20-byte header followed by the bare frames, 20 + 3 × 6 = 38 bytes. The device
// carries the same colour order as the TPM2 test, yet the first data byte stays 1 instead of
// becoming 2.
TEST_F(FormatExports, WledFile) {
    ScriptedSource source({kThreeFrames});
    const auto dev = device({rgb_fixture(2)}, {{2, 3, 1, 1, false}}, {bytes_of({1, 0, 2})});
    auto stats = export_wled(source, plan_of(3, 6, 100), dev, 30, dir_ / "show.wled");
    ASSERT_TRUE(stats.ok()) << stats.error();
    const Bytes file = read(dir_ / "show.wled");
    ASSERT_EQ(file.size(), 38u);
    EXPECT_EQ(slice(file, 0, 20), bytes_of({0x57, 0x4C, 0x45, 0x44, 0x1E, 0x00, 0x02, 0x00, 0x03, 0x00,
                                            0x00, 0x00, 0x37, 0x1A, 0xA6, 0x01, 0x00, 0x00, 0x00, 0x00}));
    EXPECT_EQ(slice(file, 20, 18)[0], 1);  // no colour order in this format
    EXPECT_EQ(stats->file_size, 38u);
    EXPECT_FALSE(stats->bytes_per_frame.has_value());
}

// 65536 is one more than a 16-bit LED count can hold and wraps to 0, which is why the message
// expects a frame of 0 bytes against the real 65536 × 3 = 196608. No file may remain, finished or
// partial.
TEST_F(FormatExports, WledWithMoreThan65535LedsIsRefused) {
    ScriptedSource source({});
    const auto dev = device({rgb_fixture(65536)}, {{65536, 3, 1, 1, false}}, {{}});
    auto stats = export_wled(source, plan_of(1, 3 * 65536, 10), dev, 30, dir_ / "show.wled");
    ASSERT_FALSE(stats.ok());
    EXPECT_EQ(stats.error(),
              "Fehler beim Schreiben der .wled-Datei: Frame 0 hat ungueltige Groesse: 196608 (erwartet 0)");
    EXPECT_EQ(entry_count(), 0u);
}

// 170 RGB LEDs use 510 of a universe's 512 channels, so the log counts 512 bytes but 510 non-zero.
// Each frame takes 1024 bytes, its channel data in the second half; with 512 bytes before and
// after the frames the file has 3072.
TEST_F(FormatExports, ScnStripOf170) {
    std::vector<Bytes> frames(2, Bytes(510, 0x11));
    ScriptedSource source({frames});
    const std::vector<ExportChannelSpan> spans{{170, 3, 1, 1, false}};
    log::ScopedCapture capture;
    // The preparation step gets a source of its own, separate from the one the export renders
    // from.
    ScriptedSource samples({frames});
    auto scn = prepare_scn_export(spans, std::nullopt, 30, 2, samples);
    ASSERT_TRUE(scn.ok());
    auto stats = export_scn(source, plan_of(2, 510, 67), *scn, dir_ / "show.scn");
    ASSERT_TRUE(stats.ok()) << stats.error();
    const Bytes file = read(dir_ / "show.scn");
    ASSERT_EQ(file.size(), 512u + 2 * 1024 + 512);
    EXPECT_EQ(stats->file_size, file.size());
    EXPECT_EQ(slice(file, 512 + 512, 510), Bytes(510, 0x11));
    EXPECT_TRUE(capture.sink().contains("  DMX Frame 0: 512 bytes, 510 non-zero, 1 universes"));
    EXPECT_TRUE(capture.sink().contains("  Frame 0: u0=[11111111]"));
}

// A frame of 9 bytes is split by universe: the first 6 go to the pixel block, the last 3 to the
// aux block. Universe 2 lies between them but gets no block. The blocks start at 512 and 1536,
// each with 512 bytes ahead of its channel data, so the data sits at 1024 and 2048.
TEST_F(FormatExports, ScnWithAuxUniverse) {
    // Pixels on universe 1, one DMX fixture on the aux universe 3.
    const std::vector<ExportChannelSpan> spans{{2, 3, 1, 1, false}, {1, 3, 3, 1, false}};
    project::ExportKonfiguration config;
    config.ports = {{"Port 1", 2, 1, 1, project::LedType::RGB, false}, {"Aux", 0, 1, 3, project::LedType::RGB, true}};
    config.controller_port_anzahl = 2;
    log::ScopedCapture capture;
    ScriptedSource samples({{bytes_of({1, 2, 3, 4, 5, 6, 7, 8, 9})}});
    auto scn = prepare_scn_export(spans, config, 30, 1, samples);
    ASSERT_TRUE(scn.ok()) << scn.error();
    {
        ScriptedSource source({{bytes_of({1, 2, 3, 4, 5, 6, 7, 8, 9})}});
        auto stats = export_scn(source, plan_of(1, 9, 33), *scn, dir_ / "aux.scn");
        ASSERT_TRUE(stats.ok()) << stats.error();
        const Bytes file = read(dir_ / "aux.scn");
        ASSERT_EQ(file.size(), 512u + 1024 + 1024 + 512);
        EXPECT_EQ(slice(file, 1024, 6), bytes_of({1, 2, 3, 4, 5, 6}));  // the pixel block: universe 1
        EXPECT_EQ(file[1024 + 512 + 16], 'A');
        EXPECT_EQ(slice(file, 2048, 3), bytes_of({7, 8, 9}));  // the aux block: universe 3
    }
}

// Each packet takes 532 bytes: 2 bytes in front, an 18-byte Art-Net header and 512 channels.
// Packets run by frame, then by universe, after a 12-byte file header, so frame 1, universe 1
// starts at 12 + 2 × 532 = 1076 and its channels at 1096.
TEST_F(FormatExports, ArtnetStreamMergesDevicesByOr) {
    // Two devices feed universe 1; the second also universe 2.
    const auto first = device({rgb_fixture(1)}, {{1, 3, 1, 1, false}}, {{}});
    const auto second = device({rgb_fixture(1), rgb_fixture(1, 1)}, {{1, 3, 1, 1, false}, {1, 3, 2, 1, false}},
                               {bytes_of({2, 1, 0}), {}});
    ScriptedSource source({{bytes_of({0x01, 0x02, 0x04}), bytes_of({0x10, 0, 0})},
                           {bytes_of({0x40, 0x20, 0x10, 9, 9, 9}), bytes_of({0, 0, 0, 1, 1, 1})}});
    // Plans and devices are matched by index: 3 bytes per frame for the first device, 6 for the
    // second.
    const std::vector<OfflineRenderPlan> plans{plan_of(2, 3, 60), plan_of(2, 6, 60)};
    const std::vector<ExportDevice> devices{first, second};
    log::ScopedCapture capture;
    auto stats = export_artnet_stream(source, plans, devices, 40, dir_ / "show.artnet");
    ASSERT_TRUE(stats.ok()) << stats.error();
    const Bytes file = read(dir_ / "show.artnet");
    ASSERT_EQ(file.size(), 12u + 4 * 532);
    EXPECT_EQ(slice(file, 0, 12), bytes_of({'G', 'S', 'A', 'N', 1, 40, 2, 0, 0, 0, 2, 0}));
    // Frame 0, universe 1: (1, 2, 4) OR the second device's reordered (0x10, 0x20, 0x40).
    EXPECT_EQ(slice(file, 12 + 2 + 18, 3), bytes_of({0x11, 0x22, 0x44}));
    EXPECT_EQ(slice(file, 12 + 532 + 2 + 18, 3), bytes_of({9, 9, 9}));  // frame 0, universe 2
    EXPECT_EQ(slice(file, 12 + 2 * 532 + 2 + 18, 3), bytes_of({0x10, 0, 0}));
    EXPECT_EQ(stats->packet_count, std::optional<std::uint64_t>(4));
    EXPECT_EQ(stats->universe_count, std::optional<std::uint64_t>(2));
    EXPECT_EQ(stats->file_size, file.size());
    EXPECT_TRUE(capture.sink().contains("ArtNet stream export: 2 devices, 2 universes, 2 frames, 4 packets, " +
                                        std::to_string(file.size()) + " bytes"));
}

// 40000 exceeds the highest 15-bit port address, 32767. The empty script and the empty folder show
// that neither rendering nor a leftover file comes before the refusal.
TEST_F(FormatExports, ArtnetUniverseBeyondThePortAddressIsRefusedFirst) {
    ScriptedSource source({});
    const std::vector<ExportDevice> devices{device({rgb_fixture(1)}, {{1, 3, 40000, 1, false}}, {{}})};
    const std::vector<OfflineRenderPlan> plans{plan_of(2, 3, 60)};
    auto stats = export_artnet_stream(source, plans, devices, 40, dir_ / "show.artnet");
    ASSERT_FALSE(stats.ok());
    EXPECT_EQ(stats.error(), "Invalid universe address 40000: Art-Net PortAddress must be from 0 to 32_767. Got 40000");
    EXPECT_EQ(entry_count(), 0u);
}

TEST_F(FormatExports, FailedWriteKeepsThePreviousFile) {
    const fs::path target = dir_ / "show.wled";
    put(target, "previous export");
    // 120 kB of frames: the limit is met while frames are written, whatever
    // the write buffer holds back.
    std::vector<Bytes> frames(40, Bytes(3000, 1));
    ScriptedSource source({frames});
    const auto dev = device({rgb_fixture(1000)}, {{1000, 3, 1, 1, false}}, {{}});

    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process when a write passes the limit. Ignoring it turns that
    // into a failed write with "File too large", which the export can report.
    auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit is lowered; with the hard limit untouched, an unprivileged process may
    // raise it again afterwards. The limit holds for the whole process, so both it and the signal
    // handler are restored before the first assertion on the result, which could leave the test
    // early.
    small.rlim_cur = 20000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    auto stats = export_wled(source, plan_of(40, 3000, 1000), dev, 20, target);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, old_handler);

    ASSERT_FALSE(stats.ok());
    EXPECT_EQ(stats.error(),
              "Fehler beim Schreiben der .wled-Datei: Frame-Daten schreiben fehlgeschlagen: File too large");
    EXPECT_EQ(read(target), bytes_of({'p', 'r', 'e', 'v', 'i', 'o', 'u', 's', ' ', 'e', 'x', 'p', 'o', 'r', 't'}));
    // The one entry is the previous file: the partly written export is gone.
    EXPECT_EQ(entry_count(), 1u);
}

// Frame 0 is delivered and frame 1 refused, so the export stops after it has begun rendering. The
// old file must still be there unchanged, with nothing beside it.
TEST_F(FormatExports, CalledOffExportLeavesThePreviousFile) {
    put(dir_ / "show.tpm2", "previous");
    ScriptedSource source({kThreeFrames});
    source.stop_at = 1;
    const auto dev = device({rgb_fixture(2)}, {{2, 3, 1, 1, false}}, {{}});
    auto stats = export_tpm2(source, plan_of(3, 6, 100), dev, Tpm2Form::Serial, dir_ / "show.tpm2");
    ASSERT_FALSE(stats.ok());
    EXPECT_EQ(stats.error(), "Export abgebrochen");
    EXPECT_EQ(read(dir_ / "show.tpm2"), bytes_of({'p', 'r', 'e', 'v', 'i', 'o', 'u', 's'}));
    EXPECT_EQ(entry_count(), 1u);
}

// The parent folder is not created on demand; the system's reason is passed on in the message.
TEST_F(FormatExports, MissingFolder) {
    ScriptedSource source({kThreeFrames});
    const auto dev = device({rgb_fixture(2)}, {{2, 3, 1, 1, false}}, {{}});
    auto stats = export_tpm2(source, plan_of(3, 6, 100), dev, Tpm2Form::Net, dir_ / "missing" / "show.tpm2net");
    ASSERT_FALSE(stats.ok());
    EXPECT_EQ(stats.error(), "Datei konnte nicht erstellt werden: No such file or directory");
}

}  // namespace
}  // namespace glowmere::exports
