// seeds: project
// Any device configuration (fixtures' DMX placements and LED types, export
// ports): the channel layout, the Art-Net stream universe plan, the colour
// order, the WLED pixel conversion and the SCN preparation never read or
// write out of bounds, and the results keep their invariants.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "export/artnet_stream_universes.hpp"
#include "export/channel_layout.hpp"
#include "export/scn_preparation.hpp"
#include "export/wled_file_writer.hpp"
#include "support/log_capture.hpp"
#include "util/log.hpp"

namespace {

using namespace glowmere;
using namespace glowmere::exports;

class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t u8() { return pos_ < size_ ? data_[pos_++] : 0; }
    std::uint16_t u16() { return static_cast<std::uint16_t>(u8() | (u8() << 8)); }
    bool empty() const { return pos_ >= size_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

void check(bool condition) {
    if (!condition) std::abort();
}

// Log lines are formatted (the samples are rendered and laid out) and dropped.
class DiscardingSink final : public log::Sink {
public:
    void write(log::Level, std::string_view, std::string_view) override {}
};

// The one rendered frame, whatever its index.
class OneFrame final : public FrameSource {
public:
    explicit OneFrame(const std::vector<std::uint8_t>& frame) : frame_(frame) {}
    bool render(std::uint64_t, std::span<std::vector<std::uint8_t>> devices) override {
        devices[0] = frame_;
        return true;
    }

private:
    const std::vector<std::uint8_t>& frame_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = log::install_sink(std::make_shared<DiscardingSink>(), log::Level::Info, true);
    (void)quiet;
    Input in(data, size);

    std::vector<ExportFixture> fixtures;
    std::vector<ExportChannelSpan> spans;
    std::vector<std::vector<std::uint8_t>> orders;
    const int fixture_count = in.u8() % 8;
    std::uint64_t offset = 0;
    for (int i = 0; i < fixture_count; ++i) {
        ExportFixture f;
        f.led_type = static_cast<LedType>(in.u8() % 4);
        f.led_count = in.u16() % 2048;
        f.pixel_offset = offset;
        offset += f.led_count;
        const std::uint8_t flags = in.u8();
        // Universes near the top of the 16-bit range wrap; keep the span of
        // universes small enough to lay out.
        const std::uint16_t universe = (flags & 1) ? static_cast<std::uint16_t>(65530 + in.u8() % 6) : in.u8() % 32;
        spans.push_back({f.led_count, channels_of(f.led_type), universe, in.u16(), (flags & 2) != 0});
        std::vector<std::uint8_t> order(in.u8() % 7);
        for (auto& e : order) e = in.u8() % 8;
        orders.push_back(std::move(order));
        fixtures.push_back(std::move(f));
    }
    std::optional<project::ExportKonfiguration> config;
    if (in.u8() & 1) {
        config.emplace();
        const int ports = in.u8() % 36;
        for (int i = 0; i < ports; ++i) {
            project::ControllerPort port;
            port.pixel_count = in.u16() % 1024;
            port.start_address = in.u16();
            port.start_universe = in.u8() % 40;
            port.ist_aux = (in.u8() % 5) == 0;
            config->ports.push_back(port);
        }
        config->controller_port_anzahl = in.u8();
    }

    // The rendered frame: the fixtures' channel bytes, sometimes cut short.
    std::uint64_t bytes = 0;
    for (const auto& s : spans) bytes += s.led_count * s.channels;
    std::vector<std::uint8_t> frame(static_cast<std::size_t>(bytes > 0 && (in.u8() & 1) ? bytes - 1 : bytes));
    for (auto& b : frame) b = in.u8();

    for (const auto& s : spans) {
        const auto ranges = dmx_channel_ranges(s, 0);
        if (!s.channel_align && !ranges.empty())
            check(aligned_end(ranges.front().start, s.led_count, s.channels) == ranges.back().end);
    }

    const FrameLayout layout = plan_frame_layout(spans);
    if (layout.frame_bytes() > (std::size_t{1} << 21)) return 0;  // keep each run fast
    std::vector<std::vector<std::uint8_t>> laid_out{std::vector<std::uint8_t>(layout.frame_bytes())};
    lay_out_frame(layout, frame, laid_out[0]);

    const std::vector<FrameLayout> layouts{layout};
    const std::vector<std::vector<ExportChannelSpan>> device_spans{spans};
    const ArtnetStreamPlan plan = plan_artnet_stream(layouts, device_spans);
    std::vector<DmxBlock> blocks(plan.universes.size());
    merge_artnet_frame(plan, laid_out, blocks);
    for (std::size_t i = 1; i < plan.universes.size(); ++i) check(plan.universes[i - 1] < plan.universes[i]);

    std::vector<std::uint8_t> out;
    apply_color_order(frame, fixtures, orders, out);
    wled_frame_to_rgb(frame, fixtures, out);
    check(out.size() % 3 == 0);
    wled_frame_to_rgbw(frame, fixtures, out);
    check(out.size() % 4 == 0);

    OneFrame rendered(frame);
    const auto scn = prepare_scn_export(spans, config, 30, 1, rendered);
    if (scn.ok()) {
        const ScnLayout& l = scn->layout;
        check(l.descriptors.size() <= kScnMaxDescriptors && l.descriptors.size() == scn->output_names.size());
        // P is 16-bit: a block from universe 0 up to 65535 counts 0 universes.
        check(l.white <= 1 && (l.mapping_rule == 1 || l.mapping_rule == 2));
        check(scn_pixel_block_count(l) >= std::max<std::uint64_t>(l.pixel_universes, 1));
        std::vector<std::uint8_t> rebased(l.pixel_universes * kDmxBlockSize);
        rebase_universe_frame(laid_out[0], layout.base_universe, scn->anchor, l.pixel_universes, rebased);
        if (scn->aux_universe) {
            DmxBlock aux;
            scn_aux_block(laid_out[0], layout.base_universe, *scn->aux_universe, aux);
        }
    }
    return 0;
}
