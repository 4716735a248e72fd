// The sound libraries' own messages go into the log at DEBUG, not to
// standard error.

#include <gtest/gtest.h>
#include <alsa/asoundlib.h>

#include <cstdlib>
#include <memory>

#include "audio/audio_library_messages.hpp"
#include "support/log_capture.hpp"

using namespace glowmere;

// A null and an empty function name both give the short form, with no leftover separator.
TEST(AudioLibraryMessages, LineNamesTheLibraryAndTheFunction) {
    EXPECT_EQ(audio::alsa_message_line("snd_pcm_open_noupdate", "Unknown PCM x"),
              "ALSA: snd_pcm_open_noupdate: Unknown PCM x");
    EXPECT_EQ(audio::alsa_message_line(nullptr, "text"), "ALSA: text");
    EXPECT_EQ(audio::alsa_message_line("", "text"), "ALSA: text");
}

TEST(AudioLibraryMessages, AnAlsaComplaintBecomesADebugRecordAndJackStartsNoServer) {
    auto sink = std::make_shared<log::CaptureSink>();
    log::install_sink(sink, log::Level::Debug, true);
    // Has to run before snd_pcm_open, because ALSA's default error handler prints to standard
    // error.
    audio::quiet_audio_libraries();
    ::testing::internal::CaptureStderr();
    snd_pcm_t* pcm = nullptr;
    const int opened = snd_pcm_open(&pcm, "glowmere_no_such_pcm", SND_PCM_STREAM_CAPTURE, SND_PCM_NONBLOCK);
    const std::string on_stderr = ::testing::internal::GetCapturedStderr();
    // Only the logger lets go of the sink here; the local shared_ptr keeps the records readable
    // for the checks below.
    log::remove_sink();

    EXPECT_LT(opened, 0);
    EXPECT_EQ(on_stderr, "");
    // One failed open may log several ALSA lines, so each one naming the PCM is checked and at
    // least one is required.
    bool found = false;
    for (const auto& r : sink->records())
        if (r.message.starts_with("ALSA: ") && r.message.find("glowmere_no_such_pcm") != std::string::npos) {
            found = true;
            EXPECT_EQ(r.level, log::Level::Debug);
            EXPECT_EQ(r.target, "audio");
        }
    EXPECT_TRUE(found);
    ASSERT_NE(std::getenv("JACK_NO_START_SERVER"), nullptr);
}
