/*
 * Runs the whole capture path through the real PortAudio library on ALSA. AlsaSineRoute provides a
 * home directory whose inputs deliver a sine, ScopedHome points HOME at it, and only then is the
 * host created. The tests start a capture by default or by name and watch the levels in polling
 * loops with a fixed limit, since the system clock is used here.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "audio/capture_start.hpp"
#include "audio/portaudio_host.hpp"
#include "support/alsa_sine_route.hpp"

namespace glowmere::audio {
namespace {

// ALSA reads ~/.asoundrc once per process, so each test sets HOME before the
// host first touches the library (CTest runs every test in its own process).
class ScopedHome {
public:
    explicit ScopedHome(const std::filesystem::path& home) {
        // Copied into a string at once, because the setenv below may invalidate the pointer from
        // getenv.
        if (const char* old = std::getenv("HOME")) old_ = old;
        setenv("HOME", home.c_str(), 1);
    }
    ~ScopedHome() {
        // A HOME that was not set before is removed again, not left as an empty string.
        if (old_) setenv("HOME", old_->c_str(), 1);
        else unsetenv("HOME");
    }

private:
    std::optional<std::string> old_;
};

// Leaves out devices without a readable name and returns an empty list when the listing fails, so
// a failure shows up in the caller's search for expected names.
std::vector<std::string> input_names(AudioHost& host) {
    std::vector<std::string> names;
    auto devices = host.input_devices();
    if (!devices) return names;
    for (DeviceId d : *devices)
        if (auto name = host.device_name(d)) names.push_back(*name);
    return names;
}

TEST(PortAudioHost, CapturesTheSineFromTheDefaultInput) {
    testing::AlsaSineRoute route(1000.0f);
    // Declared after the route, so HOME is restored before the route is torn down.
    ScopedHome home(route.home());
    auto host = std::make_shared<PortAudioHost>();
    const auto names = input_names(*host);
    for (const char* expected : {"sinein", "sineplug", "default"})
        EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;
    auto def = host->default_input_device();
    ASSERT_TRUE(def);
    EXPECT_EQ(host->device_name(*def), "default");

    auto workers = std::make_shared<AudioWorkers>();
    CaptureEnvironment env{host, std::make_shared<AuthorizedPermission>(), workers,
                           std::make_shared<platform::SystemClock>()};
    auto handles = start_capture_threads(env, std::nullopt);
    ASSERT_TRUE(handles) << handles.error();
    AudioLevels levels;
    // At most 300 x 10 ms = 3 s. The levels are copied under the lock, so the checks afterwards
    // need none.
    for (int i = 0; i < 300 && levels.mids < 0.2f; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::lock_guard lock(handles->levels()->mutex);
        levels = handles->levels()->levels;
    }
    // 1000 Hz belongs to the mids, from 250 to 2000 Hz, so the bands on either side must stay
    // close to zero.
    EXPECT_GT(levels.mids, 0.2f);
    EXPECT_LT(levels.bass, 0.05f);
    EXPECT_LT(levels.highs, 0.05f);
    // Destroying the handles signals the stop; shutdown then waits for both threads.
    handles = util::Err(std::string("stopped"));
    workers->shutdown();
}

TEST(PortAudioHost, ANamedDeviceAndAnUnknownOne) {
    testing::AlsaSineRoute route(100.0f);
    ScopedHome home(route.home());
    auto host = std::make_shared<PortAudioHost>();
    auto workers = std::make_shared<AudioWorkers>();
    CaptureEnvironment env{host, std::make_shared<AuthorizedPermission>(), workers,
                           std::make_shared<platform::SystemClock>()};
    auto missing = start_capture_threads(env, std::string("no such input"));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "Audio-Geraet 'no such input' nicht gefunden");

    // Uses the same host and workers again, so a failed start must leave them fit for another one.
    auto handles = start_capture_threads(env, std::string("sineplug"));
    ASSERT_TRUE(handles) << handles.error();
    float bass = 0.0f;
    for (int i = 0; i < 300 && bass < 0.5f; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::lock_guard lock(handles->levels()->mutex);
        bass = handles->levels()->levels.bass;
    }
    // The 100 Hz sine lies in the bass band, from 60 to 250 Hz.
    EXPECT_GT(bass, 0.5f);
    // The handles are still alive here, so shutdown has to set the stop flag itself before
    // joining.
    workers->shutdown();
}

TEST(PortAudioHost, BareMachineAnswersWithoutHanging) {
    // The process id keeps test processes running at the same time out of each other's directory.
    const auto empty_home = std::filesystem::temp_directory_path() / ("glowmere-bare-" + std::to_string(getpid()));
    std::filesystem::create_directories(empty_home);
    ScopedHome home(empty_home);
    auto host = std::make_shared<PortAudioHost>();
    (void)host->input_devices();
    auto workers = std::make_shared<AudioWorkers>();
    CaptureEnvironment env{host, std::make_shared<AuthorizedPermission>(), workers,
                           std::make_shared<platform::SystemClock>()};
    auto handles = start_capture_threads(env, std::nullopt);  // a text or a capture, within 5 s
    // Whether an input exists depends on the machine, so both outcomes pass; a failure only has to
    // carry a text.
    if (!handles) {
        EXPECT_FALSE(handles.error().empty());
    }
    // Ends any capture before its home directory is deleted.
    workers->shutdown();
    std::filesystem::remove_all(empty_home);
}

}  // namespace
}  // namespace glowmere::audio
