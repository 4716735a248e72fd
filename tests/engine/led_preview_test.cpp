/*
 * Checks how LED colours are packed into a preview frame and when such a frame is sent. The caller
 * asks once per frame whether a preview is due and sends only then; the answer depends on the
 * subscribed channel, a frame counter, and an interval that is either set or chosen from the LED
 * count. A failed send drops the channel, so the stream ends until a new subscription.
 */
#include <gtest/gtest.h>

#include "engine/led_preview.hpp"
#include "support/log_capture.hpp"
#include "support/recording_shell.hpp"
#include "util/log.hpp"

using namespace glowmere;
using namespace glowmere::engine;
using effects::LinRgba;

namespace {

// Refuses each channel send and counts the attempts.
class FailingShell final : public platform::Shell {
public:
    void emit_event(std::string_view, std::string) override {}
    bool send_channel(platform::ChannelId, std::span<const std::uint8_t>) override {
        ++attempts;
        return false;
    }
    int attempts = 0;
};

// Asking advances the frame counter, so one call stands for one frame.
int frames_sent_in(LedPreview& preview, std::size_t led_count, int frames) {
    int due = 0;
    for (int i = 0; i < frames; ++i) due += preview.due(led_count) ? 1 : 0;
    return due;
}

}  // namespace

TEST(EncodePreviewFrame, HeaderAndColoursOfTheWorkedExample) {
    const std::vector<LinRgba> pixels{
        {1, 0, 0, 1, 0, 0.5f},
        {0, 0, 0, 1, 1, 0},
        {0.5f, 0.5f, 0.5f, 0.5f, 0, 0.5f},
    };
    // The 16-byte header holds 1, the LED count 3 and the stamp 1234 (D2 04), low byte first;
    // three bytes per LED follow. White at colour temperature 0 becomes FF 99 33. In the last
    // pixel alpha scales the colour: 0.5 x 0.5 x 255 is 63.75, cut to 63 (3F).
    const std::vector<std::uint8_t> expected{0x01, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0xD2,
                                             0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x00,
                                             0x00, 0xFF, 0x99, 0x33, 0x3F, 0x3F, 0x3F};
    EXPECT_EQ(encode_preview_frame(pixels, 1234), expected);
}

TEST(EncodePreviewFrame, WhiteSumsAreLimitedAndNanIsBlack) {
    // Colour plus white would exceed full brightness and is held at FF. In the second pixel NaN
    // and -1 become 0, and 2 becomes FF.
    const std::vector<LinRgba> pixels{{1, 1, 1, 1, 1, 1}, {NAN, -1, 2, 1, 0, 0.5f}};
    auto frame = encode_preview_frame(pixels, 0);
    ASSERT_EQ(frame.size(), 16u + 6u);
    EXPECT_EQ(std::vector<std::uint8_t>(frame.begin() + 16, frame.end()),
              (std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0x00, 0x00, 0xFF}));
}

TEST(LedPreview, AutomaticAndExplicitIntervals) {
    LedPreview preview;
    preview.set_channel(5);
    // The automatic interval grows with the output: each frame for 100 LEDs, every second for
    // 40000, every fourth for 200000.
    EXPECT_EQ(frames_sent_in(preview, 100, 8), 8);
    EXPECT_EQ(frames_sent_in(preview, 40000, 8), 4);
    EXPECT_EQ(frames_sent_in(preview, 200000, 8), 2);

    // A set interval is limited to 1 to 60. With 100 cut to 60, 120 frames give 2 previews,
    // whatever the automatic choice for 100 LEDs would be.
    preview.set_interval(0);
    EXPECT_EQ(preview.interval(), 1);
    preview.set_interval(100);
    EXPECT_EQ(preview.interval(), 60);
    EXPECT_EQ(frames_sent_in(preview, 100, 120), 2);

    preview.set_channel(6);  // a new subscription returns to the automatic interval
    EXPECT_FALSE(preview.interval().has_value());
}

TEST(LedPreview, CounterKeepsCountingWithoutAChannelAndStopsAt255) {
    LedPreview preview;
    EXPECT_EQ(frames_sent_in(preview, 100, 300), 0);
    // After 300 frames the counter rests at its limit; wrapping around would have left 44.
    EXPECT_EQ(preview.counter(), 255);
    preview.set_channel(1);
    EXPECT_EQ(preview.counter(), 0);
}

TEST(LedPreview, FailedSendLogsOnceAndEndsTheStream) {
    log::ScopedCapture capture;
    FailingShell shell;
    LedPreview preview;
    preview.set_channel(3);
    const std::vector<LinRgba> pixels(4);
    for (int i = 0; i < 5; ++i)
        if (preview.due(pixels.size())) preview.send(shell, pixels, 0);
    // The first failed send removes the channel, so the remaining four frames are not due and
    // neither send nor log again.
    EXPECT_EQ(shell.attempts, 1);
    EXPECT_FALSE(preview.channel().has_value());
    auto records = capture.sink().records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].level, log::Level::Warn);
    EXPECT_EQ(records[0].target, "render_loop");
    EXPECT_EQ(records[0].message, "Preview channel send failed (channel closed); stopping preview stream");
}

TEST(LedPreview, SentFrameGoesToTheSubscribedChannel) {
    glowmere::testing::RecordingShell shell;
    LedPreview preview;
    preview.set_channel(9);
    const std::vector<LinRgba> pixels(2, LinRgba{1, 1, 1, 1, 0, 0.5f});
    ASSERT_TRUE(preview.due(pixels.size()));
    preview.send(shell, pixels, 42);
    auto frames = shell.frames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].channel, 9u);
    // 16 header bytes and 2 x 3 colour bytes; byte 8, checked next, is the low byte of the stamp.
    EXPECT_EQ(frames[0].data.size(), 22u);
    EXPECT_EQ(frames[0].data[8], 42);
}
