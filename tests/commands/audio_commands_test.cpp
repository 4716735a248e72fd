// The audio commands through the dispatcher, with a fake audio host: start and
// stop with their render-loop messages, the levels and gain of a running
// capture, the device list, soundtrack files and every failure text.

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <thread>

#include "audio/permission.hpp"
#include "command_harness.hpp"
#include "support/fake_audio_host.hpp"
#include "support/log_capture.hpp"
#include "util/log.hpp"

using glowmere::testing::CommandHarness;
using glowmere::testing::FakeAudioHost;
using glowmere::testing::FakeDevice;
using namespace glowmere;

namespace {

// Compared as text, so the order of the fields and the form 0.0 count as well as the values. The
// spectrum holds 32 zeros, 16 in each of the two lower pieces.
constexpr const char* kZeroLevels = R"({"bass":0.0,"mids":0.0,"highs":0.0,"volume":0.0,"beat":false,"spectrum":[)"
                                    R"(0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,)"
                                    R"(0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0]})";

// Stands for a user who has already refused the microphone.
class DeniedPermission final : public audio::MicrophonePermission {
public:
    bool media_type_available() override { return true; }
    int authorization_status() override { return audio::kDenied; }
    // The callback is dropped unanswered, so the refusal has to come from the status alone.
    void request_access(std::function<void(bool)>) override {}
};

// Holds the fake host, the workers and the permission that a harness gets through options(). They
// are shared pointers, so a test can still inspect streams and threads after a command is done.
// Each test creates the rig first and the harness second, which makes the harness go away first.
struct AudioRig {
    std::shared_ptr<FakeAudioHost> host = std::make_shared<FakeAudioHost>();
    std::shared_ptr<audio::AudioWorkers> workers = std::make_shared<audio::AudioWorkers>();

    // Mic is the default input, so USB Audio is captured only when a command names it. Without an
    // argument no permission object is passed on, and starts go ahead.
    explicit AudioRig(std::shared_ptr<audio::MicrophonePermission> permission = nullptr) {
        FakeDevice mic;
        mic.name = "Mic";
        FakeDevice usb;
        usb.name = "USB Audio";
        host->devices = {mic, usb};
        host->default_device = 0;
        permission_ = std::move(permission);
    }
    // Every call hands out the same host and workers; only the render loop setting differs.
    CommandHarness::Options options(bool render_loop = true) const {
        CommandHarness::Options o;
        o.render_loop = render_loop;
        o.audio = audio::CaptureEnvironment{host, permission_, workers, nullptr};
        return o;
    }
    // Joins every audio thread that has ended or been told to end.
    void settle() { workers->shutdown(); }

private:
    std::shared_ptr<audio::MicrophonePermission> permission_;
};

// The render-loop messages, each as the audio record it attaches (null: detach).
std::vector<audio::SharedAudioLevels> audio_sources(CommandHarness& h) {
    // Taking the messages empties the queue, so each call reports only what was sent since the one
    // before.
    std::vector<audio::SharedAudioLevels> out;
    for (auto& m : h.take_messages()) {
        auto* set = std::get_if<engine::SetAudioSource>(&m);
        // EXPECT does not end the function, so a message of another kind is reported and then
        // skipped instead of being dereferenced.
        EXPECT_TRUE(set) << "another message than SetAudioSource";
        if (set) out.push_back(set->source);
    }
    return out;
}

TEST(AudioCommands, NotRunning) {
    AudioRig rig;
    CommandHarness h(rig.options());
    EXPECT_EQ(h.call("get_audio_levels").json, "null");
    EXPECT_EQ(h.call("get_audio_gain_info").json, "null");
    // Without a capture the two getters answer null, but the setters fail, since there is nothing
    // to store the value in.
    for (auto [name, args] :
         {std::pair{"set_audio_gain", R"({"gain":2.0})"}, {"set_audio_agc", R"({"enabled":true})"}}) {
        auto r = h.call(name, args);
        EXPECT_FALSE(r.ok) << name;
        EXPECT_EQ(r.text(), "Audio-Capture nicht aktiv") << name;
    }
    // A stop without a capture still detaches whatever the render loop holds.
    auto stopped = h.call("stop_audio_capture");
    EXPECT_TRUE(stopped.ok);
    EXPECT_EQ(stopped.json, "null");
    auto sources = audio_sources(h);
    // The size is asserted first because the next line indexes into the vector.
    ASSERT_EQ(sources.size(), 1u);
    EXPECT_EQ(sources[0], nullptr);
}

TEST(AudioCommands, StartAttachesFreshLevelsAndStopDetachesAndReleases) {
    AudioRig rig;
    CommandHarness h(rig.options());
    auto started = h.call("start_audio_capture");
    ASSERT_TRUE(started.ok) << started.json;
    EXPECT_EQ(started.json, "null");
    auto attached = audio_sources(h);
    ASSERT_EQ(attached.size(), 1u);
    // A null record would mean detach, so a successful start must send a real one.
    ASSERT_NE(attached[0], nullptr);
    EXPECT_EQ(rig.host->open_streams(), 1);

    EXPECT_EQ(h.call("get_audio_levels").json, kZeroLevels);
    EXPECT_EQ(h.call("get_audio_gain_info").json, R"({"gain":1.0,"agc":false})");

    // A second start leaves the running one alone.
    auto again = h.call("start_audio_capture", R"({"deviceName":"USB Audio"})");
    EXPECT_FALSE(again.ok);
    EXPECT_EQ(again.text(), "Audio-Capture laeuft bereits");
    // streams_built counts every stream made so far and open_streams those still open. The refused
    // start named another device, yet built nothing.
    EXPECT_EQ(rig.host->streams_built(), 1);
    EXPECT_TRUE(audio_sources(h).empty());

    EXPECT_EQ(h.call("stop_audio_capture").json, "null");
    auto detached = audio_sources(h);
    ASSERT_EQ(detached.size(), 1u);
    EXPECT_EQ(detached[0], nullptr);
    EXPECT_EQ(h.call("get_audio_levels").json, "null");
    EXPECT_EQ(h.call("get_audio_gain_info").json, "null");
    // Joining the audio thread comes before the counts: the stop may answer while that thread is
    // still closing its stream.
    rig.settle();
    EXPECT_EQ(rig.host->open_streams(), 0);
    EXPECT_EQ(rig.workers->unjoined(), 0u);
}

TEST(AudioCommands, AStartWaitingForTheDeviceHoldsNoPoolThread) {
    AudioRig rig;
    CommandHarness h(rig.options());  // its task pool has one thread
    // Builds must be held before the start is sent, or it could finish before the test looks.
    rig.host->hold_builds();
    auto start = h.start("start_audio_capture", "{}");
    // From here on the start is known to be waiting inside the device build, not merely queued.
    ASSERT_TRUE(rig.host->wait_for_held_build());
    // Another asynchronous command runs meanwhile on that one thread.
    auto other = h.call("get_master_brightness");
    EXPECT_TRUE(other.ok) << other.json;
    // A wait of zero seconds only polls: the start must still be pending after the other command
    // has finished.
    EXPECT_EQ(start.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    rig.host->release_builds();
    // The time limit turns a start that hangs into a failed test; get() alone would block.
    ASSERT_EQ(start.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(start.get().json, "null");
}

TEST(AudioCommands, NamedDeviceIsCapturedAndItsSignalShows) {
    AudioRig rig;
    // The signal and block size are set before the start, so the stream is built with them.
    rig.host->devices[1].signal = glowmere::testing::sine_signal(1000.0f, 1.0f);
    rig.host->devices[1].block_frames = 480;
    CommandHarness h(rig.options());
    ASSERT_TRUE(h.call("start_audio_capture", R"({"deviceName":"USB Audio"})").ok);
    double mids = 0.0;
    nlohmann::json levels;
    // Capture and analysis run on their own threads, so the level is polled for up to 400 * 10 ms,
    // about 4 seconds, and the loop ends early once it shows. Smoothing delays it: a raw level of
    // 0.427 would read 0.128 after one analysis and 0.218 after two.
    for (int i = 0; i < 400 && mids < 0.2; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        levels = h.call("get_audio_levels").value();
        mids = levels["mids"].get<double>();
    }
    EXPECT_GT(mids, 0.2) << levels.dump();
    // A 1 kHz tone belongs to the mids, so a bass level here would mean mixed-up bands or a
    // distorted signal.
    EXPECT_LT(levels["bass"].get<double>(), 0.05) << levels.dump();
    EXPECT_EQ(levels["spectrum"].size(), 32u);
}

TEST(AudioCommands, GainAndAutomaticGain) {
    AudioRig rig;
    CommandHarness h(rig.options());
    ASSERT_TRUE(h.call("start_audio_capture").ok);
    // Log capture begins after the start, so only lines from the setters below can match.
    log::ScopedCapture log;
    struct Case {
        const char* args;
        const char* stored;
        const char* logged;
    };
    // Negative stores 0; the stored gain never exceeds 1000.
    const Case cases[] = {
        {R"({"gain":2.5})", "2.5", "Audio gain set: 2.5"},
        {R"({"gain":-2})", "0.0", "Audio gain set: -2.0"},
        {R"({"gain":0.3})", "0.3", "Audio gain set: 0.3"},
        {R"({"gain":5000})", "1000.0", "Audio gain set: 5000.0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(h.call("set_audio_gain", c.args).json, "null") << c.args;
        EXPECT_EQ(h.call("get_audio_gain_info").json, std::string(R"({"gain":)") + c.stored + R"(,"agc":false})")
            << c.args;
        EXPECT_TRUE(log.sink().contains(c.logged)) << c.logged;
    }
    EXPECT_EQ(h.call("set_audio_agc", R"({"enabled":true})").json, "null");
    EXPECT_TRUE(log.sink().contains("Audio AGC: enabled"));
    // Switching the automatic gain shows up in the same reply that carries the gain.
    EXPECT_EQ(h.call("get_audio_gain_info").value()["agc"], true);
    EXPECT_EQ(h.call("set_audio_agc", R"({"enabled":false})").json, "null");
    EXPECT_TRUE(log.sink().contains("Audio AGC: disabled"));
    EXPECT_EQ(h.call("get_audio_gain_info").value()["agc"], false);
}

TEST(AudioCommands, FailedStartsLeaveNothingRunning) {
    struct Case {
        const char* what;
        std::shared_ptr<audio::MicrophonePermission> permission;
        const char* args;
        bool close_queue;
        const char* text;
        bool stream_built;
    };
    // The first two cases fail before a stream exists. The third fails only when the levels are
    // sent to the render loop, so a stream has been built by then and must be closed again.
    const Case cases[] = {
        {"unknown device", nullptr, R"({"deviceName":"Line In"})", false, "Audio-Geraet 'Line In' nicht gefunden",
         false},
        {"permission denied", std::make_shared<DeniedPermission>(), "{}", false,
         "Mikrofon-Zugriff verweigert. Bitte in Systemeinstellungen > Datenschutz & Sicherheit > Mikrofon "
         "aktivieren.",
         false},
        {"render loop ended", nullptr, "{}", true, "Render-Loop Nachricht fehlgeschlagen: channel closed", true},
    };
    for (const auto& c : cases) {
        // Each case gets its own rig, so the stream counters start at zero.
        AudioRig rig(c.permission);
        CommandHarness h(rig.options());
        // The queue is closed before the start, which makes its message to the render loop fail.
        if (c.close_queue) h.close_queue();
        auto r = h.call("start_audio_capture", c.args);
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_EQ(r.text(), c.text) << c.what;
        EXPECT_EQ(h.call("get_audio_levels").json, "null") << c.what;
        // With a closed queue there is nothing to collect, so the check applies to the other cases
        // only.
        if (!c.close_queue) {
            EXPECT_TRUE(audio_sources(h).empty()) << c.what;
        }
        // The stream of the third case is closed by its audio thread, so that thread is joined
        // before counting.
        rig.settle();
        EXPECT_EQ(rig.host->streams_built(), c.stream_built ? 1 : 0) << c.what;
        EXPECT_EQ(rig.host->open_streams(), 0) << c.what;
    }
}

TEST(AudioCommands, WithoutARenderLoopTheStartSendsNothing) {
    AudioRig rig;
    // Without a render loop there is no one to tell, but the capture itself must still run and
    // stop as usual.
    CommandHarness h(rig.options(false));
    EXPECT_EQ(h.call("start_audio_capture").json, "null");
    EXPECT_EQ(h.call("get_audio_gain_info").json, R"({"gain":1.0,"agc":false})");
    EXPECT_EQ(h.call("stop_audio_capture").json, "null");
    EXPECT_EQ(h.call("get_audio_levels").json, "null");
}

TEST(AudioCommands, PoisonedStateGivesTheLockText) {
    AudioRig rig;
    CommandHarness h(rig.options());
    h.poison_state();
    // The arguments are all valid, so the failure can only come from the lock.
    const std::pair<const char*, const char*> calls[] = {
        {"start_audio_capture", "{}"},
        {"stop_audio_capture", "{}"},
        {"get_audio_levels", "{}"},
        {"set_audio_gain", R"({"gain":1})"},
        {"set_audio_agc", R"({"enabled":true})"},
        {"get_audio_gain_info", "{}"},
    };
    for (auto [name, args] : calls) {
        auto r = h.call(name, args);
        EXPECT_FALSE(r.ok) << name;
        EXPECT_EQ(r.text(), "poisoned lock: another task failed inside") << name;
    }
    // The start meets the poisoned lock before it opens a device.
    EXPECT_EQ(rig.host->streams_built(), 0);
    // The device list needs none of the state.
    EXPECT_TRUE(h.call("list_audio_devices").ok);
}

TEST(AudioCommands, DeviceList) {
    AudioRig rig;
    CommandHarness h(rig.options());
    EXPECT_EQ(h.call("list_audio_devices").json,
              R"([{"name":"Mic","is_default":true},{"name":"USB Audio","is_default":false}])");
    // The error is set after a successful call, so the second answer shows that the host is asked
    // anew and its text is passed on.
    rig.host->list_error = "Host API not found";
    auto failed = h.call("list_audio_devices");
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.text(), "Eingabegeraete auflisten fehlgeschlagen: Host API not found");
}

TEST(AudioCommands, ReadAudioFile) {
    AudioRig rig;
    CommandHarness h(rig.options());
    // The process id in the name keeps test runs in parallel from sharing a directory.
    const auto dir = std::filesystem::temp_directory_path() / ("glowmere-audio-cmd-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    {
        // The explicit length of 7 is needed because the text contains a zero byte; without it the
        // string would end after RIFF. The temporary stream closes at the end of the statement, so
        // the bytes are on disk before the command reads them.
        std::ofstream(dir / "clip.wav", std::ios::binary) << std::string("RIFF\0\x01\xff", 7);
        std::ofstream(dir / "empty.wav", std::ios::binary);
    }
    auto clip = h.call("read_audio_file", nlohmann::json{{"path", (dir / "clip.wav").string()}}.dump());
    ASSERT_TRUE(clip.ok);
    // The content comes back as raw bytes and not as JSON, which the zero byte and 0xff would put
    // to the test.
    ASSERT_TRUE(clip.is_bytes);
    EXPECT_EQ(clip.bytes, (std::vector<std::uint8_t>{'R', 'I', 'F', 'F', 0x00, 0x01, 0xff}));
    auto empty = h.call("read_audio_file", nlohmann::json{{"path", (dir / "empty.wav").string()}}.dump());
    // An empty file is a success with no bytes, not an error.
    ASSERT_TRUE(empty.is_bytes);
    EXPECT_TRUE(empty.bytes.empty());

    // The part after the colon is the system's own wording for the error.
    const std::pair<std::filesystem::path, const char*> failures[] = {
        {dir / "missing.wav", "Audio file could not be read: No such file or directory"},
        {dir, "Audio file could not be read: Is a directory"},
    };
    for (const auto& [path, text] : failures) {
        auto r = h.call("read_audio_file", nlohmann::json{{"path", path.string()}}.dump());
        EXPECT_FALSE(r.ok) << path;
        EXPECT_EQ(r.text(), text) << path;
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
