// A live slot whose effect writes every LED renders over the previous frame
// without a clear first; the pixels must come out exactly as if the frame had
// been cleared: what the effect does not reach, and all of a failed render,
// are blank.

#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/live_slots.hpp"
#include "support/recording_shell.hpp"

namespace glowmere::engine {
namespace {

using effects::LinRgba;

// Paints every LED it is given positions for with `colour`, or throws half way.
class PaintAll final : public effects::EffectInstance {
public:
    PaintAll(LinRgba colour, bool fail) : colour_(colour), fail_(fail) {}
    const effects::EffectDefinition& definition() const override {
        static const effects::EffectDefinition def{};
        return def;
    }
    void render(const RenderContext& ctx, const effects::ParameterMap&, std::span<LinRgba> out) override {
        const std::size_t n = effects::written_leds(ctx, out.size());
        for (std::size_t i = 0; i < n; ++i) {
            if (fail_ && i == n / 2) throw std::runtime_error("half way");
            out[i] = colour_;
        }
    }
    std::optional<std::string> take_error() override { return std::nullopt; }
    bool writes_every_led() const override { return true; }

private:
    LinRgba colour_;
    bool fail_;
};

struct Case {
    const char* name;
    std::size_t led_count;  // the frame's; the buffer holds 10
    bool fail;
    std::size_t painted;
};

TEST(UnclearedFrame, PixelsEqualAClearedFrame) {
    const LinRgba red{1, 0, 0, 1, 0, 0.5f};
    const Case cases[] = {
        {"all LEDs", 10, false, 10},
        {"fewer LEDs than the buffer", 7, false, 7},
        {"a failed render", 10, true, 0},
    };
    for (const auto& c : cases) {
        LiveSlots slots;
        glowmere::testing::RecordingShell shell;
        std::vector<LinRgba> pixels(10, LinRgba{9, 9, 9, 9, 9, 9});  // the previous frame
        slots.start(StartEffect{"S", "volltonfarbe", std::nullopt, std::make_unique<PaintAll>(red, c.fail), {}, {}},
                    {});
        LiveSlotFrame frame;
        frame.led_count = c.led_count;
        slots.render(frame, pixels, shell);
        for (std::size_t i = 0; i < pixels.size(); ++i)
            EXPECT_EQ(pixels[i], i < c.painted ? red : effects::kBlankPixel) << c.name << " pixel " << i;
    }
}

}  // namespace
}  // namespace glowmere::engine
