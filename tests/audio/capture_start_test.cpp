/*
 * Runs start_capture_threads on real threads against a fake audio host. A start settles the
 * permission, opens the device on a capture thread, waits for that thread's report with a time
 * limit, and on success leaves a capture and an analysis thread with AudioWorkers. Dropping the
 * handles sets the stop flag, and shutdown joins the threads; stream counts are settled only after
 * that join.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "audio/capture_start.hpp"
#include "support/fake_audio_host.hpp"
#include "support/fake_clock.hpp"
#include "support/log_capture.hpp"
#include "util/log.hpp"

namespace glowmere::audio {
namespace {

using testing::FakeAudioHost;
using testing::FakeDevice;

struct StartRig {
    std::shared_ptr<FakeAudioHost> host = std::make_shared<FakeAudioHost>();
    std::shared_ptr<AudioWorkers> workers = std::make_shared<AudioWorkers>();
    std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>();
    // Shares the pointers built above, so it must stay the last member.
    CaptureEnvironment env{host, std::make_shared<AuthorizedPermission>(), workers, clock};

    StartRig() {
        FakeDevice mic;
        mic.name = "Mic";
        host->devices = {mic};
        host->default_device = 0;
    }
    // Joins the threads while the members still exist. A test's handles are declared after the
    // rig, so they are destroyed first and have already asked for the stop.
    ~StartRig() { workers->shutdown(); }
};

TEST(CaptureStart, StartsBothThreadsWithFreshCells) {
    StartRig rig;
    auto handles = start_capture_threads(rig.env, std::nullopt);
    ASSERT_TRUE(handles) << handles.error();
    EXPECT_EQ(rig.workers->unjoined(), 2u);
    EXPECT_EQ(read_gain(*handles->gain()), 1.0f);
    EXPECT_FALSE(read_agc(*handles->agc()));
    {
        // The analysis thread writes to the same levels, so they are read only under the mutex.
        std::lock_guard lock(handles->levels()->mutex);
        const AudioLevels& l = handles->levels()->levels;
        EXPECT_EQ(l.bass, 0.0f);
        EXPECT_FALSE(l.beat);
    }
    EXPECT_EQ(rig.host->open_streams(), 1);

    // Dropping the handles ends both threads and releases the device.
    auto stop = handles->stop_flag();
    // Assigning an error destroys the handles inside the result. The flag was copied out
    // beforehand because it can no longer be reached through them.
    handles = util::Err(std::string("dropped"));
    EXPECT_TRUE(stop_requested(*stop));
    rig.workers->shutdown();
    EXPECT_EQ(rig.host->open_streams(), 0);
}

TEST(CaptureStart, AnalysesTheFedSignal) {
    StartRig rig;
    // 1000 Hz falls in the mids, which span 250 to 2000 Hz.
    rig.host->devices[0].signal = testing::sine_signal(1000.0f, 1.0f);
    rig.host->devices[0].block_frames = 480;
    auto handles = start_capture_threads(rig.env, std::string("Mic"));
    ASSERT_TRUE(handles) << handles.error();
    float mids = 0.0f;
    // Waits at most 400 x 10 ms = 4 s and leaves early once the level is reached. The lock is
    // taken after the sleep and released each round, so the analysis thread can write in between.
    for (int i = 0; i < 400 && mids < 0.2f; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::lock_guard lock(handles->levels()->mutex);
        mids = handles->levels()->levels.mids;
    }
    EXPECT_GT(mids, 0.2f);
}

TEST(CaptureStart, UnknownDeviceFailsWithoutAnAnalysisThread) {
    StartRig rig;
    auto handles = start_capture_threads(rig.env, std::string("Line In"));
    ASSERT_FALSE(handles);
    EXPECT_EQ(handles.error(), "Audio-Geraet 'Line In' nicht gefunden");
    // Joining first makes the count below final, since no thread is left that could still build a
    // stream.
    rig.workers->shutdown();
    EXPECT_EQ(rig.host->streams_built(), 0);
}

TEST(CaptureStart, ThreadEndingWithoutAReportFailsAtOnce) {
    StartRig rig;
    // The lookup of the default device throws on the capture thread, which then ends without a
    // report. The caller gets the same text as for a real timeout.
    rig.host->throw_on_default = true;
    // The fake clock never moves: only the closed channel can end the wait.
    auto handles = start_capture_threads(rig.env, std::nullopt);
    ASSERT_FALSE(handles);
    EXPECT_EQ(handles.error(), "Audio-Stream Timeout: Thread antwortet nicht");
}

TEST(CaptureStart, ALateReportIsStoppedByTheStarterThatGaveUp) {
    log::ScopedCapture capture;
    StartRig rig;
    // Keeps the capture thread stuck inside the device opening, so the starter gives up before the
    // stream exists.
    rig.host->hold_builds();
    // The start blocks until its report or its deadline, so it needs a thread of its own while the
    // test moves the clock.
    auto start = std::async(std::launch::async, [&] { return start_capture_threads(rig.env, std::nullopt); });
    // Makes sure the capture thread is inside the build before the five seconds pass.
    ASSERT_TRUE(rig.host->wait_for_held_build());
    rig.clock->advance(std::chrono::seconds(5));
    auto handles = start.get();
    ASSERT_FALSE(handles);
    EXPECT_EQ(handles.error(), "Audio-Stream Timeout: Thread antwortet nicht");

    // The thread opens the device only now; it finds its stop flag set and lets go.
    rig.host->release_builds();
    // Polls for up to 5 s until the stream was built and closed again. Calling shutdown first
    // would set the stop flag itself and hide whether the starter had done so.
    for (int i = 0; i < 500 && (rig.host->streams_built() == 0 || rig.host->open_streams() > 0); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    rig.workers->shutdown();  // joins the thread, which is ending by itself
    EXPECT_EQ(rig.host->streams_built(), 1);
    EXPECT_EQ(rig.host->open_streams(), 0);
    EXPECT_TRUE(capture.sink().contains("Audio stream thread ended"));
}

TEST(CaptureStart, PermissionFailureStartsNothing) {
    class Denied final : public MicrophonePermission {
        bool media_type_available() override { return true; }
        int authorization_status() override { return kDenied; }
        void request_access(std::function<void(bool)>) override {}
    };
    StartRig rig;
    rig.env.permission = std::make_shared<Denied>();
    auto handles = start_capture_threads(rig.env, std::nullopt);
    ASSERT_FALSE(handles);
    // The refusal comes before any thread is spawned, so there is nothing to stop or join.
    EXPECT_EQ(rig.workers->unjoined(), 0u);
}

TEST(AudioWorkers, ShutdownSignalsAndJoinsAndRefusesLaterThreads) {
    AudioWorkers workers;
    auto stop = make_stop_flag();
    // This worker ends only on its flag, so shutdown must signal before it joins or it would never
    // return.
    ASSERT_TRUE(workers.spawn(stop, [stop] {
        while (!stop_requested(*stop)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }));
    workers.shutdown();
    EXPECT_TRUE(stop_requested(*stop));
    EXPECT_EQ(workers.unjoined(), 0u);
    EXPECT_FALSE(workers.spawn(make_stop_flag(), [] {}));
}

}  // namespace
}  // namespace glowmere::audio
