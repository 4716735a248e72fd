// Live audio as the operations run it, over a fake audio host: what a
// capture that is not running answers, one running capture at a time, the
// gain rule, and the audio system's failures as AudioFailed.

#include "operations/audio_operations.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>

#include "audio/capture_cells.hpp"
#include "engine/render_queue.hpp"
#include "support/fake_audio_host.hpp"
#include "support/run_to_end.hpp"
#include "support/temp_dir.hpp"

namespace audio = glowmere::audio;
namespace engine = glowmere::engine;
namespace operations = glowmere::operations;
using operations::ErrorKind;

namespace {

// Services over a fake audio host with one input, "Mic". Members are destroyed in reverse order,
// so the services go first and the context last.
struct Rig {
    // The audio thread that answers a start posts to the caller's context and
    // may still be inside that post when the answer has run: the context
    // outlives every run and goes only after the workers are joined.
    template <class T>
    T run(boost::asio::awaitable<T> work) {
        return glowmere::testing::run_to_end(io, std::move(work));
    }

    Rig() {
        glowmere::testing::FakeDevice mic;
        mic.name = "Mic";
        host->devices = {mic};
        // An index into devices: a start without a name gets "Mic".
        host->default_device = 0;
        operations::ServicesInit init;
        auto [sender, rx] = engine::make_render_queue(8);
        init.render = operations::RenderLink(std::move(sender));
        // Kept for the rig's whole life, since dropping the receiver would close the render queue.
        receiver.emplace(std::move(rx));
        init.audio = audio::CaptureEnvironment{host, nullptr, workers, nullptr};
        services = operations::make_services(std::move(init));
    }
    // The capture is stopped before the workers are shut down, so none is still running when they
    // are joined. The result is dropped because a poisoned state refuses the stop.
    ~Rig() {
        (void)run(operations::stop_audio_capture(services));
        workers->shutdown();
    }
    boost::asio::io_context io;
    std::shared_ptr<glowmere::testing::FakeAudioHost> host = std::make_shared<glowmere::testing::FakeAudioHost>();
    std::shared_ptr<audio::AudioWorkers> workers = std::make_shared<audio::AudioWorkers>();
    std::optional<engine::RenderReceiver> receiver;
    std::shared_ptr<operations::Services> services;
};

}  // namespace

TEST(AudioOperations, WithoutACaptureReadsAreEmptyAndSettingsRefused) {
    Rig rig;
    // Two layers: the operation itself succeeds, and the optional inside is empty. A reader
    // therefore has to check both, while the setters below answer with an error.
    EXPECT_FALSE(operations::audio_levels(*rig.services)->has_value());
    EXPECT_FALSE(operations::audio_gain_info(*rig.services)->has_value());
    EXPECT_EQ(operations::set_audio_gain(*rig.services, 2.0f).error().kind, ErrorKind::AudioNotRunning);
    EXPECT_EQ(operations::set_audio_agc(*rig.services, true).error().kind, ErrorKind::AudioNotRunning);
    // Stopping when nothing runs is a success, so a caller need not ask first.
    EXPECT_TRUE(rig.run(operations::stop_audio_capture(rig.services)).ok());
}

TEST(AudioOperations, OneCaptureAtATimeAndTheGainRule) {
    Rig rig;
    ASSERT_TRUE(rig.run(operations::start_audio_capture(rig.services, std::nullopt)).ok());
    // "Mic" exists on the host, so the refusal comes from the running capture and not from the
    // name.
    EXPECT_EQ(rig.run(operations::start_audio_capture(rig.services, std::string("Mic"))).error().kind,
              ErrorKind::AudioRunning);
    EXPECT_TRUE(operations::audio_levels(*rig.services)->has_value());

    // The gain is held between 0 and kMaxManualGain, and values outside are limited without an
    // error. NaN has a row of its own because every comparison with it is false, so a plain
    // std::clamp would pass it through; it has to become 0.
    const struct {
        float given;
        float kept;
    } gains[] = {
        {2.5f, 2.5f},
        {-1.0f, 0.0f},
        {std::numeric_limits<float>::quiet_NaN(), 0.0f},
        {audio::kMaxManualGain * 2.0f, audio::kMaxManualGain},
        {std::numeric_limits<float>::infinity(), audio::kMaxManualGain},
    };
    for (const auto& g : gains) {
        ASSERT_TRUE(operations::set_audio_gain(*rig.services, g.given).ok());
        // Read back through the gain info, since the setter's status does not tell which value was
        // kept.
        EXPECT_EQ(operations::audio_gain_info(*rig.services)->value().gain, g.kept) << g.given;
    }
    ASSERT_TRUE(operations::set_audio_agc(*rig.services, true).ok());
    EXPECT_TRUE(operations::audio_gain_info(*rig.services)->value().agc);

    ASSERT_TRUE(rig.run(operations::stop_audio_capture(rig.services)).ok());
    // After the stop the reads answer empty again, as they did before the first start.
    EXPECT_FALSE(operations::audio_levels(*rig.services)->has_value());
}

TEST(AudioOperations, TheAudioSystemsFailuresAreAudioFailed) {
    Rig rig;
    // This text stays set for the rest of the test, so the start below meets the same failing host
    // as well as a name it does not have.
    rig.host->list_error = "no audio system";
    auto listed = operations::list_audio_devices(*rig.services);
    ASSERT_FALSE(listed.ok());
    EXPECT_EQ(listed.error().kind, ErrorKind::AudioFailed);
    // The test asks for some detail but leaves its wording open.
    EXPECT_FALSE(listed.error().detail.empty());

    auto unknown = rig.run(operations::start_audio_capture(rig.services, std::string("No such input")));
    ASSERT_FALSE(unknown.ok());
    EXPECT_EQ(unknown.error().kind, ErrorKind::AudioFailed);
    EXPECT_FALSE(operations::audio_gain_info(*rig.services)->has_value());  // nothing kept

    glowmere::testing::TempDir folder("audio-ops");
    // Takes no services: the failure comes from the path alone, in a new folder that holds no such
    // file.
    auto missing = operations::read_audio_file(folder.path() / "missing.wav");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().kind, ErrorKind::AudioFailed);
    EXPECT_FALSE(missing.error().detail.empty());
}

TEST(AudioOperations, APoisonedStateIsReported) {
    Rig rig;
    // No capture runs here, so without the poison the levels would answer empty and the gain
    // AudioNotRunning. The poison has to be looked at before either.
    rig.services->poison->store(true);
    EXPECT_EQ(rig.run(operations::start_audio_capture(rig.services, std::nullopt)).error().kind,
              ErrorKind::StatePoisoned);
    EXPECT_EQ(rig.run(operations::stop_audio_capture(rig.services)).error().kind, ErrorKind::StatePoisoned);
    EXPECT_EQ(operations::audio_levels(*rig.services).error().kind, ErrorKind::StatePoisoned);
    EXPECT_EQ(operations::set_audio_gain(*rig.services, 1.0f).error().kind, ErrorKind::StatePoisoned);
    EXPECT_EQ(operations::audio_gain_info(*rig.services).error().kind, ErrorKind::StatePoisoned);
}
