/*
 * Pins the arithmetic from frequencies in Hz to FFT bins and on to one magnitude. bin_width_for
 * gives the Hz per bin, band_bins divides a band's edges by it, then rounds and clamps them, and
 * band_magnitude averages |x| over the resulting range. A BinRange is half open: its end is one
 * past the last bin read.
 */
#include <gtest/gtest.h>

#include <complex>
#include <vector>

#include "audio/band_bins.hpp"
#include "audio/spectrum_analyzer.hpp"

namespace glowmere::audio {
namespace {

TEST(BandBins, BinWidthIsTheRateOver2048) {
    EXPECT_EQ(bin_width_for(48000.0f), 23.4375f);
    EXPECT_EQ(bin_width_for(8000.0f), 3.90625f);
}

TEST(BandBins, ThreeBandsAt48And44_1kHz) {
    struct Case {
        float rate, lo, hi;
        std::size_t first, last;  // inclusive, as the bins are usually named
    };
    // At 48 kHz a bin is 23.4375 Hz: 250 / 23.4375 = 10.67 rounds to 11, which ends the first band
    // and starts the second, so neighbouring bands share no bin.
    const Case cases[] = {
        {48000, 60, 250, 3, 10}, {48000, 250, 2000, 11, 84}, {48000, 2000, 16000, 85, 682},
        {44100, 60, 250, 3, 11}, {44100, 250, 2000, 12, 92}, {44100, 2000, 16000, 93, 742},
    };
    for (const auto& c : cases) {
        const BinRange r = band_bins(c.lo, c.hi, bin_width_for(c.rate));
        EXPECT_EQ(r, (BinRange{c.first, c.last + 1})) << c.rate << " " << c.lo;
    }
}

TEST(BandBins, SpectrumBandsAtTheEdges) {
    for (float rate : {44100.0f, 48000.0f}) {
        SpectrumAnalyzer analyzer(rate);
        // The lowest bands all collapse onto bin 1, because a start is at least 1 and an end at
        // least start + 1.
        for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(analyzer.spectrum_bins(k), (BinRange{1, 2})) << rate << " " << k;
    }
    // The top band ends near 20 kHz at both rates: 853 bins of 23.4375 Hz, or 929 of about 21.53
    // Hz.
    EXPECT_EQ(SpectrumAnalyzer(48000.0f).spectrum_bins(31), (BinRange{688, 853}));
    EXPECT_EQ(SpectrumAnalyzer(44100.0f).spectrum_bins(31), (BinRange{748, 929}));
}

TEST(BandBins, EdgeCases) {
    const float width = bin_width_for(8000.0f);
    EXPECT_TRUE(band_bins(4000.0f, 5000.0f, width).empty());                // starts at bin 1024
    EXPECT_EQ(band_bins(2000.0f, 16000.0f, width), (BinRange{512, 1024}));  // end capped at 1024
    EXPECT_EQ(band_bins(0.0f, 1.0f, 23.4375f), (BinRange{1, 2}));           // DC is never read
    EXPECT_EQ(band_bins(-50.0f, -10.0f, 23.4375f), (BinRange{1, 2}));
    // 100 Hz gives bin 4 and 50 Hz gives bin 2, so the end is raised to 5.
    EXPECT_EQ(band_bins(100.0f, 50.0f, 23.4375f), (BinRange{4, 5}));  // end at least start + 1
    // Halves round away from zero: 2.5 bins -> 3.
    EXPECT_EQ(band_bins(2.5f, 100.0f, 1.0f).start, 3u);
}

TEST(BandBins, MeanMagnitudeOverTheBinsDividedBy2048) {
    std::vector<std::complex<float>> x(kFftSize);
    x[3] = {3.0f, 4.0f};   // |x| = 5
    x[4] = {0.0f, -7.0f};  // |x| = 7
    EXPECT_FLOAT_EQ(band_magnitude(x, BinRange{3, 5}), 6.0f / 2048.0f);
    EXPECT_FLOAT_EQ(band_magnitude(x, 60.0f, 110.0f, 23.4375f), 6.0f / 2048.0f);  // bins 3..4
    EXPECT_EQ(band_magnitude(x, BinRange{}), 0.0f);
}

}  // namespace
}  // namespace glowmere::audio
