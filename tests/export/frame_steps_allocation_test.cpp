// The per-frame steps of every format allocate nothing once their buffers
// are warm, so an export's memory stays flat however long the sequence.
#include <gtest/gtest.h>

#include "export/artnet_stream_universes.hpp"
#include "export/artnet_stream_writer.hpp"
#include "export/channel_layout.hpp"
#include "export/scn_file_writer.hpp"
#include "export/tpm2_stream_writer.hpp"
#include "export/wled_file_writer.hpp"
#include "support/allocation_counter.hpp"

namespace glowmere::exports {
namespace {

// Counts bytes without keeping them, so the sink adds no allocations of its own to the
// measurement. Overwriting replaces bytes already counted and therefore leaves the size alone.
class NullSink final : public ByteSink {
public:
    util::Status write(std::span<const std::uint8_t> bytes) override {
        size_ += bytes.size();
        return util::Ok();
    }
    util::Status overwrite(std::uint64_t, std::span<const std::uint8_t>) override { return util::Ok(); }
    util::Status flush() override { return util::Ok(); }
    std::uint64_t size() const override { return size_; }

private:
    std::uint64_t size_ = 0;
};

TEST(FrameSteps, AllocateNothingOnceWarm) {
    std::vector<ExportFixture> fixtures(2);
    fixtures[0].led_count = 200;
    fixtures[1].led_type = LedType::RGBCCT;
    fixtures[1].led_count = 50;
    // The 200 RGB LEDs need 600 channels and run over from universe 1 into 2, so the second
    // fixture starts at universe 3. Its 5 channels per LED exercise the wider colour order and the
    // reduction to RGB.
    const std::vector<ExportChannelSpan> spans{{200, 3, 1, 1, false}, {50, 5, 3, 1, true}};
    const std::vector<std::vector<std::uint8_t>> orders{{1, 0, 2}, {4, 3, 2, 1, 0}};
    const std::vector<std::uint8_t> frame(200 * 3 + 50 * 5, 7);

    const FrameLayout layout = plan_frame_layout(spans);
    const std::vector<FrameLayout> layouts{layout};
    const std::vector<std::vector<ExportChannelSpan>> device_spans{spans};
    const ArtnetStreamPlan plan = plan_artnet_stream(layouts, device_spans);
    ScnLayout scn;
    scn.pixel_universes = layout.block_count;
    scn.framerate = 30;

    NullSink sink;
    auto artnet = ArtnetStreamWriter::begin(sink, 30, 10, plan.universes);
    ASSERT_TRUE(artnet.ok());
    WledFileWriter wled(sink, 250, 30, 0, 10);
    ScnFileWriter scn_writer(sink, scn, 10, 0);
    // These buffers live outside the lambda so that their capacity carries over from one frame to
    // the next; declared inside, they would allocate on every call.
    std::vector<std::uint8_t> ordered, pixels;
    std::vector<std::vector<std::uint8_t>> laid_out{std::vector<std::uint8_t>(layout.frame_bytes())};
    std::vector<DmxBlock> blocks(plan.universes.size());

    // The order matters: `ordered` feeds both TPM2 forms and the layout step, and the laid-out
    // bytes feed the Art-Net merge and the SCN writer. WLED starts from the raw frame instead. A
    // failed ASSERT leaves only this lambda, so later frames still run, but the test is marked as
    // failed.
    auto one_frame = [&](std::uint64_t i) {
        apply_color_order(frame, fixtures, orders, ordered);
        ASSERT_TRUE(write_tpm2_frame(sink, Tpm2Form::Serial, i, ordered).ok());
        ASSERT_TRUE(write_tpm2_frame(sink, Tpm2Form::Net, i, ordered).ok());
        wled_frame_to_rgb(frame, fixtures, pixels);
        ASSERT_TRUE(wled.write_frame(i, pixels).ok());
        lay_out_frame(layout, ordered, laid_out[0]);
        merge_artnet_frame(plan, laid_out, blocks);
        ASSERT_TRUE(artnet->write_frame(i, blocks).ok());
        ASSERT_TRUE(scn_writer.write_frame(i, laid_out[0], {}).ok());
    };
    one_frame(0);  // warms the buffers
    // Read after the warm-up, so setup and first-time buffer growth are not counted.
    const long before = glowmere::testing::allocation_count();
    // Frames 1 to 9 complete the 10 frames the writers were set up for.
    for (std::uint64_t i = 1; i < 10; ++i) one_frame(i);
    EXPECT_EQ(glowmere::testing::allocation_count() - before, 0);
}

}  // namespace
}  // namespace glowmere::exports
