/*
 * Follows a capture thread from device choice to release. find_input_device turns an optional name
 * into a device index, choose_stream_config settles on a format that can be captured, and
 * run_audio_capture_thread opens the stream, reports its sample rate or an error text through the
 * startup channel, and holds the stream until the stop flag is set. ThreadRig runs it on a real
 * thread with a fake host, and tests push samples in with deliver.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "audio/capture_thread.hpp"
#include "support/fake_audio_host.hpp"
#include "support/log_capture.hpp"
#include "util/log.hpp"

namespace glowmere::audio {
namespace {

using testing::FakeAudioHost;
using testing::FakeDevice;

// Stereo at 48000 Hz unless a test changes it. A null name stands for a device whose name cannot
// be read.
FakeDevice device(std::optional<std::string> name, SampleFormat format = SampleFormat::F32) {
    FakeDevice d;
    d.name = std::move(name);
    d.default_config = {2, 48000, format};
    return d;
}

TEST(FindInputDevice, DefaultAndNamedDevices) {
    FakeAudioHost host;
    // The nameless device is skipped by the search but still takes index 1, so the first "USB
    // Audio" is 2.
    host.devices = {device("Mic"), device(std::nullopt), device("USB Audio"), device("USB Audio")};
    host.default_device = 0;
    EXPECT_EQ(*find_input_device(host, std::nullopt), 0u);
    EXPECT_EQ(*find_input_device(host, std::string("USB Audio")), 2u);  // the first of that name

    struct Case {
        std::optional<std::string> name;
        const char* error;
    };
    // An empty name is looked up like any other; only a missing name means the default device.
    const Case failures[] = {
        {"usb audio", "Audio-Geraet 'usb audio' nicht gefunden"},  // case-sensitive
        {"", "Audio-Geraet '' nicht gefunden"},
    };
    for (const auto& c : failures) {
        auto found = find_input_device(host, c.name);
        ASSERT_FALSE(found);
        EXPECT_EQ(found.error(), c.error);
    }
    host.default_device.reset();
    EXPECT_EQ(find_input_device(host, std::nullopt).error(), "Kein Standard-Eingabegeraet gefunden");
    // "Mic" is still among the devices, so the error below can only come from the failed listing.
    host.list_error = "no cards";
    EXPECT_EQ(find_input_device(host, std::string("Mic")).error(), "Eingabegeraete auflisten fehlgeschlagen: no cards");
}

TEST(ChooseStreamConfig, KeepsACapturableDefaultWithoutWarning) {
    log::ScopedCapture capture;
    FakeAudioHost host;
    host.devices = {device("Mic", SampleFormat::F32)};
    auto config = choose_stream_config(host, 0, "Mic");
    ASSERT_TRUE(config);
    EXPECT_EQ(*config, (StreamConfig{2, 48000, SampleFormat::F32}));
    // The warning contains the format's name, so its absence is checked by the fixed beginning of
    // its text.
    for (const auto& r : capture.sink().records()) EXPECT_EQ(r.message.find("Default format"), std::string::npos);
}

TEST(ChooseStreamConfig, SearchesRangesInFormatOrderAndClampsTheRate) {
    log::ScopedCapture capture;
    struct Case {
        std::uint32_t default_rate;
        std::uint32_t expected_rate;
    };
    // 48000 lies within 22050 to 96000 and is kept, 8000 is raised to 22050, and 192000 is lowered
    // to 96000.
    for (const Case c : {Case{48000, 48000}, Case{8000, 22050}, Case{192000, 96000}}) {
        FakeAudioHost host;
        FakeDevice d = device("Mic", SampleFormat::I8);
        d.default_config.sample_rate = c.default_rate;
        // F32 is preferred although I16 is listed first. Of the two F32 ranges the first wins,
        // even for a default rate of 8000, which the last one would match exactly.
        d.ranges = {{1, 8000, 48000, SampleFormat::I16},
                    {4, 22050, 96000, SampleFormat::F32},
                    {2, 8000, 8000, SampleFormat::F32}};
        host.devices = {d};
        auto config = choose_stream_config(host, 0, "Mic");
        ASSERT_TRUE(config);
        EXPECT_EQ(*config, (StreamConfig{4, c.expected_rate, SampleFormat::F32})) << c.default_rate;
    }
    EXPECT_TRUE(capture.sink().contains("Default format I8 not supported, searching alternative"));
}

TEST(ChooseStreamConfig, Failures) {
    FakeAudioHost host;
    FakeDevice no_range = device("Mic", SampleFormat::U8);
    // The only range is in a format that cannot be captured either, so the search finds nothing
    // and the error names the default format, U8.
    no_range.ranges = {{2, 8000, 48000, SampleFormat::I8}};
    FakeDevice no_default = device("Mic");
    no_default.default_config_error = "busy";
    host.devices = {no_range, no_default};
    EXPECT_EQ(choose_stream_config(host, 0, "Mic").error(),
              "Kein unterstuetztes Audio-Format auf 'Mic' verfuegbar (default war U8)");
    EXPECT_EQ(choose_stream_config(host, 1, "Mic").error(), "Audio-Konfiguration fehlgeschlagen: busy");
}

// Owns everything the thread refers to. The thread captures this, so a rig must stay in place
// while it runs, and the destructor stops and joins it before the members go.
struct ThreadRig {
    FakeAudioHost host;
    SharedSampleBuffer samples = make_sample_buffer();
    SharedStopFlag stop = make_stop_flag();
    SharedStartupChannel channel = std::make_shared<StartupChannel>();
    std::thread thread;

    void start(std::optional<std::string> name = std::nullopt) {
        thread = std::thread([this, name] {
            // The sender is created on the thread itself, so it cannot outlive the run.
            run_audio_capture_thread(host, CaptureInputs{name, samples, stop}, StartupSender(channel));
        });
    }
    StartupChannel::Received report() {
        platform::SystemClock clock;
        // The ten seconds only bound a broken run: a thread that stays silent gives a different
        // outcome instead of a hanging test.
        return channel->receive_until(clock, clock.now() + std::chrono::seconds(10));
    }
    ~ThreadRig() {
        signal_audio_stop(*stop);
        // Some tests join the thread themselves, and joining twice would throw.
        if (thread.joinable()) thread.join();
    }
};

TEST(CaptureThread, ReportsTheRateKeepsTheLeftChannelAndReleasesOnStop) {
    log::ScopedCapture capture;
    ThreadRig rig;
    rig.host.devices = {device("Mic")};
    rig.host.devices[0].default_config.sample_rate = 44100;
    rig.host.default_device = 0;
    rig.start();
    auto r = rig.report();
    ASSERT_EQ(r.outcome, StartupChannel::Outcome::Reported);
    // The report is an optional holding a result: this looks at the result inside, which is a rate
    // or an error text.
    ASSERT_TRUE(*r.report);
    EXPECT_EQ(r.report->value(), 44100.0f);
    EXPECT_EQ(rig.host.open_streams(), 1);

    // Four stereo frames with the right channel at -1, so a right sample or a mix of both channels
    // would show up in the buffer.
    const std::vector<float> stereo = {0.1f, -1.0f, 0.2f, -1.0f, 0.3f, -1.0f, 0.4f, -1.0f};
    EXPECT_EQ(rig.host.deliver({SampleFormat::F32, stereo.data(), stereo.size(), 2}), 1);
    EXPECT_EQ(*rig.samples->lock().value(), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));

    rig.host.fail_streams("device unplugged");
    EXPECT_TRUE(capture.sink().contains("Audio stream error: device unplugged"));

    signal_audio_stop(*rig.stop);
    // Dropped at once, before the thread has woken up.
    rig.host.deliver({SampleFormat::F32, stereo.data(), stereo.size(), 2});
    // Still four samples, not eight: the callback checks the stop flag itself and does not rely on
    // the thread to close the stream first.
    EXPECT_EQ(rig.samples->lock().value()->size(), 4u);
    // The stream is released on the capture thread, so the count is reliable only after the join.
    rig.thread.join();
    EXPECT_EQ(rig.host.open_streams(), 0);
    for (const char* line : {"Audio capture started on: Mic", "Audio format: 44100 Hz, 2 channels, F32",
                             "Audio stream started successfully (dev mode: check terminal/IDE microphone "
                             "permissions if no signal arrives)",
                             "Audio stream thread ended"})
        EXPECT_TRUE(capture.sink().contains(line)) << line;
}

TEST(CaptureThread, ReportsEachOpeningFailure) {
    struct Case {
        std::function<void(FakeDevice&)> change;
        const char* text;
    };
    // Each case breaks one step of the opening, and the prefix of the text tells which one.
    const Case cases[] = {
        {[](FakeDevice& d) { d.build_error = "busy"; }, "Audio-Stream erstellen fehlgeschlagen: busy"},
        {[](FakeDevice& d) { d.start_error = "xrun"; }, "Audio-Stream starten fehlgeschlagen: xrun"},
        {[](FakeDevice& d) { d.default_config_error = "gone"; }, "Audio-Konfiguration fehlgeschlagen: gone"},
    };
    for (const auto& c : cases) {
        log::ScopedCapture capture;
        ThreadRig rig;
        rig.host.devices = {device("Mic")};
        c.change(rig.host.devices[0]);
        rig.start(std::string("Mic"));
        auto r = rig.report();
        ASSERT_EQ(r.outcome, StartupChannel::Outcome::Reported);
        ASSERT_FALSE(*r.report);
        EXPECT_EQ(r.report->error(), c.text);
        // No stop was signalled, so this join returns only if the thread leaves right after
        // reporting its failure.
        rig.thread.join();  // ends by itself
        EXPECT_EQ(rig.host.open_streams(), 0);
        // The closing line belongs to a capture that had started; a failed opening does not log
        // it.
        EXPECT_FALSE(capture.sink().contains("Audio stream thread ended"));
    }
}

TEST(CaptureThread, UnreadableNameIsLoggedAsUnknown) {
    log::ScopedCapture capture;
    ThreadRig rig;
    rig.host.devices = {device(std::nullopt)};
    rig.host.default_device = 0;
    rig.start();
    // The log is checked as soon as the report is in, so the thread has to log the device name
    // before it reports.
    ASSERT_EQ(rig.report().outcome, StartupChannel::Outcome::Reported);
    EXPECT_TRUE(capture.sink().contains("Audio capture started on: Unbekannt"));
}

}  // namespace
}  // namespace glowmere::audio
