/*
 * Tests the analysis of one window of samples into levels, together with its helpers for beats and
 * gain. SpectrumAnalyzer::analyse takes a window and a gain, keeps the unsmoothed results in raw()
 * and returns levels that blend them with those of earlier calls. Expected values therefore depend
 * on how often analyse ran on the same object. BeatDetector also remembers its past input, while
 * automatic_gain_step is given all it needs as arguments.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "audio/spectrum_analyzer.hpp"
#include "support/allocation_counter.hpp"

namespace glowmere::audio {
namespace {

using Window = std::array<float, kFftSize>;

// The phase is computed in double and narrowed at the end, which keeps late samples of the window
// accurate.
Window sine(float frequency, float rate, float amplitude = 1.0f) {
    Window w{};
    for (std::size_t i = 0; i < kFftSize; ++i)
        w[i] = amplitude * static_cast<float>(std::sin(2.0 * M_PI * frequency * static_cast<double>(i) / rate));
    return w;
}

TEST(SpectrumAnalyzer, HannWindowAndBandEdges) {
    const auto& w = hann_window();
    EXPECT_EQ(w[0], 0.0f);
    // The curve peaks in the middle of the window and passes one half a quarter of the way in, at
    // index 512.
    EXPECT_GT(w[1023], 0.99999f);
    EXPECT_LT(w[1023], 1.0f + 1e-6f);
    EXPECT_NEAR(w[512], 0.5f, 1e-3f);

    const auto& e = spectrum_band_edges();
    // Edges grow by a constant factor of 1000^(1/32), about 1.241: 20, 24.8, 30.8 and so on. 32
    // bands need 33 edges.
    const float expected_start[] = {20.0f, 24.8f, 30.8f, 38.2f, 47.4f};
    for (std::size_t i = 0; i < 5; ++i) EXPECT_NEAR(e[i], expected_start[i], 0.05f) << i;
    EXPECT_NEAR(e[30], 12988.0f, 1.0f);
    EXPECT_NEAR(e[31], 16117.0f, 1.0f);
    EXPECT_NEAR(e[32], 19999.992f, 0.01f);
    EXPECT_LT(e[32], 20000.0f);
}

TEST(SpectrumAnalyzer, SilenceGivesZerosAndNoBeat) {
    SpectrumAnalyzer analyzer(48000.0f);
    const Window silence{};
    for (int i = 0; i < 10; ++i) {
        const AudioLevels& l = analyzer.analyse(silence, 1.0f);
        EXPECT_EQ(l.bass, 0.0f);
        EXPECT_EQ(l.mids, 0.0f);
        EXPECT_EQ(l.highs, 0.0f);
        EXPECT_EQ(l.volume, 0.0f);
        EXPECT_FALSE(l.beat);
        for (float s : l.spectrum) EXPECT_EQ(s, 0.0f);
    }
    EXPECT_EQ(analyzer.raw().rms, 0.0f);
}

TEST(SpectrumAnalyzer, FullScale1kHzSineIsMids) {
    SpectrumAnalyzer analyzer(48000.0f);
    analyzer.analyse(sine(1000.0f, 48000.0f), 1.0f);
    const RawLevels& raw = analyzer.raw();
    EXPECT_NEAR(raw.mids, 0.427f, 0.005f);
    EXPECT_LT(raw.bass, 0.01f);
    EXPECT_LT(raw.highs, 0.01f);
    // A sine of amplitude 1 has an rms of 1 / sqrt(2), about 0.7071.
    EXPECT_NEAR(raw.rms, 0.7071f, 0.001f);
    EXPECT_EQ(raw.volume, 1.0f);  // 20 * 0.707, clamped
    // Each call keeps 0.7 of the old level and adds 0.3 of the raw one. The first call starts from
    // 0, which leaves 0.3 * raw.
    EXPECT_NEAR(analyzer.levels().mids, 0.3f * raw.mids, 1e-6f);
}

TEST(SpectrumAnalyzer, FullScale100HzSineClampsBassAndSmoothsTowardIt) {
    SpectrumAnalyzer analyzer(48000.0f);
    const Window w = sine(100.0f, 48000.0f);
    for (int n = 1; n <= 3; ++n) {
        analyzer.analyse(w, 1.0f);
        EXPECT_EQ(analyzer.raw().bass, 1.0f);
        EXPECT_LT(analyzer.raw().mids, 0.01f);
        EXPECT_LT(analyzer.raw().highs, 0.01f);
        EXPECT_EQ(analyzer.raw().volume, 1.0f);
        // With a raw level of 1 the smoothed one runs 0.3, 0.51, 0.657, which is 1 - 0.7^n.
        EXPECT_NEAR(analyzer.levels().bass, 1.0f - std::pow(0.7f, n), 1e-6f) << n;
        EXPECT_NEAR(analyzer.levels().volume, 1.0f - std::pow(0.7f, n), 1e-6f) << n;
    }
}

TEST(SpectrumAnalyzer, GainScalesTheBandsAndZeroSilencesThem) {
    SpectrumAnalyzer loud(48000.0f);
    SpectrumAnalyzer quiet(48000.0f);
    const Window w = sine(1000.0f, 48000.0f, 0.5f);
    loud.analyse(w, 2.0f);
    quiet.analyse(w, 0.0f);
    // Amplitude 0.5 at gain 2 equals full scale at gain 1, hence the same 0.427 as in the 1 kHz
    // test above.
    EXPECT_NEAR(loud.raw().mids, 0.427f, 0.005f);
    EXPECT_EQ(quiet.raw().mids, 0.0f);
    EXPECT_EQ(quiet.raw().volume, 0.0f);
}

TEST(SpectrumAnalyzer, NonFiniteSamplesNeverPublishNaN) {
    SpectrumAnalyzer analyzer(48000.0f);
    Window w = sine(1000.0f, 48000.0f);
    // One NaN in the input spreads to the whole transform. Smoothing would then carry it into
    // later levels, because each is built from the one before.
    w[100] = std::nanf("");
    const AudioLevels& l = analyzer.analyse(w, 1.0f);
    for (float v : {l.bass, l.mids, l.highs, l.volume}) EXPECT_FALSE(std::isnan(v));
    for (float v : l.spectrum) EXPECT_FALSE(std::isnan(v));
}

TEST(SpectrumAnalyzer, BandsAbove4kHzReadNothingAt8kHz) {
    SpectrumAnalyzer analyzer(8000.0f);
    // At a rate of 8000 Hz nothing above 4000 Hz can be represented, so bands starting there own
    // no bins.
    for (std::size_t k = 0; k < kSpectrumBands; ++k)
        if (spectrum_band_edges()[k] >= 4000.0f) {
            EXPECT_TRUE(analyzer.spectrum_bins(k).empty()) << k;
        }
    Window noise{};
    // Alternating signs put all the energy at 4000 Hz, the highest frequency this rate can hold.
    for (std::size_t i = 0; i < kFftSize; ++i) noise[i] = (i % 2 == 0) ? 0.5f : -0.5f;
    const AudioLevels& l = analyzer.analyse(noise, 1.0f);
    EXPECT_EQ(l.spectrum[31], 0.0f);
}

TEST(SpectrumAnalyzer, AnalysisAllocatesNothing) {
    SpectrumAnalyzer analyzer(48000.0f);
    const Window w = sine(440.0f, 48000.0f);
    // A first call before counting keeps one-time allocations out of the comparison.
    analyzer.analyse(w, 1.0f);
    const long before = testing::allocation_count();
    for (int i = 0; i < 20; ++i) analyzer.analyse(w, 1.0f);
    EXPECT_EQ(testing::allocation_count(), before);
}

TEST(BeatDetector, NoBeatInTheFirstSevenCycles) {
    // However loud: a jump from silence in cycle 7 is not a beat, in cycle 8 it is.
    BeatDetector early;
    for (int i = 0; i < 6; ++i) EXPECT_FALSE(early.push(0.0f));
    EXPECT_FALSE(early.push(1.0f));

    BeatDetector later;
    for (int i = 0; i < 7; ++i) EXPECT_FALSE(later.push(0.0f));
    // The new value is part of its own mean: seven zeros and a 1.0 give 1 / 8.
    EXPECT_TRUE(later.push(1.0f));  // mean 0.125
}

TEST(BeatDetector, Thresholds) {
    struct Case {
        float history_value;  // 42 earlier values
        float bass;
        bool beat;
    };
    const Case cases[] = {
        {0.0f, 0.1f, false},   // never above 0.15
        {0.0f, 0.2f, true},    // mean 0.2/43
        {0.13f, 0.2f, true},   // mean (42 * 0.13 + 0.2) / 43 = 0.1316 < 0.1333
        {0.14f, 0.2f, false},  // mean 0.1414 > 0.1333
        {0.5f, 0.5f, false},   // steady level
        {0.0f, 0.15f, false},  // strictly above 0.15
    };
    // 42 earlier values and the tested one fill the 43 places exactly. The limit of 0.1333 in the
    // table is 0.2 / 1.5: the bass must exceed 1.5 times the mean.
    for (const auto& c : cases) {
        BeatDetector d;
        for (int i = 0; i < 42; ++i) d.push(c.history_value);
        EXPECT_EQ(d.push(c.bass), c.beat) << c.history_value << " " << c.bass;
    }
}

TEST(BeatDetector, RemembersOnlyThe43NewestValues) {
    BeatDetector d;
    for (int i = 0; i < 43; ++i) d.push(1.0f);  // pushed out by the zeros below
    for (int i = 0; i < 42; ++i) d.push(0.0f);
    // If the ones still counted, the mean would be (43 + 0.2) / 86, about 0.5, and 0.2 would be no
    // beat.
    EXPECT_TRUE(d.push(0.2f));
}

TEST(AutomaticGain, StepsAndBounds) {
    struct Case {
        float gain, rms;
        std::optional<float> next;
    };
    // The gain rises by 5 percent below an rms of 0.15 and falls by 5 percent from there on,
    // within 0.5 to 50: 49 * 1.05 = 51.45 becomes 50, and 0.51 * 0.95 = 0.4845 becomes 0.5. Near
    // silence there is no step at all, so quiet passages do not drive the gain up.
    const Case cases[] = {
        {1.0f, 0.1f, 1.05f}, {1.0f, 0.15f, 0.95f},         {1.0f, 0.2f, 0.95f},        {49.0f, 0.002f, 50.0f},
        {0.51f, 0.5f, 0.5f}, {1.0f, 0.001f, std::nullopt}, {1.0f, 0.0f, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto next = automatic_gain_step(c.gain, c.rms);
        ASSERT_EQ(next.has_value(), c.next.has_value()) << c.gain << " " << c.rms;
        if (next) {
            EXPECT_FLOAT_EQ(*next, *c.next) << c.gain << " " << c.rms;
        }
    }
}

}  // namespace
}  // namespace glowmere::audio
