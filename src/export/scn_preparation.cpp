/*
 * Checks whether a device fits the .scn format and builds the plan its export follows. The checks
 * run in a fixed order, because the aux universe helps to choose the anchor, the anchor decides
 * which fixtures count as pixels, and those fixtures settle the colour format, the mapping rule
 * and the outputs; the first failure is returned as a message. Laid-out frames count universes
 * from the base universe, while the file counts them from the anchor. The helpers at the end
 * translate between the two for each frame.
 */
#include "export/scn_preparation.hpp"

#include <algorithm>
#include <cstring>
#include <set>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "util/log.hpp"
#include "util/log_targets.hpp"

namespace glowmere::exports {
namespace {

constexpr std::string_view kTarget = util::kExportCommandsLogTarget;

template <class T>
std::string bracketed(const std::vector<T>& values) {
    return fmt::format("[{}]", fmt::join(values, ", "));
}

bool contains(std::span<const std::uint16_t> list, std::uint16_t v) {
    return std::find(list.begin(), list.end(), v) != list.end();
}

// Returns one entry per aux port in port order and keeps repeats, so two aux ports on the same
// universe still count as two in check_single_aux().
std::vector<std::uint16_t> aux_universes_of(const std::optional<project::ExportKonfiguration>& config) {
    std::vector<std::uint16_t> aux;
    if (config)
        for (const auto& port : config->ports)
            if (port.ist_aux) aux.push_back(port.start_universe);
    return aux;
}

std::uint16_t scn_highest_pixel_universe(const std::vector<std::vector<std::uint16_t>>& touched, std::uint16_t anchor) {
    // Starting at the anchor keeps the result from falling below it, so the universe count derived
    // from it is at least 1.
    std::uint16_t hi = anchor;
    for (const auto& universes : touched)
        for (const auto u : universes) hi = std::max(hi, u);
    return hi;
}

// Reads four bytes without a length check; the caller must pass at least that many.
std::string hex4(std::span<const std::uint8_t> block) {
    return fmt::format("{:02x}{:02x}{:02x}{:02x}", block[0], block[1], block[2], block[3]);
}

// The frames whose bytes are logged.
constexpr std::uint64_t kSampleFrames[] = {0, 120, 240};

// Renders the frames up to the last sample below `frame_count` in order (a
// script's state runs on from frame to frame) and logs the samples.
util::Status log_scn_samples(const FrameLayout& layout, std::uint64_t frame_count, FrameSource& samples) {
    // The frames rendered here serve the log alone, so without Info logging the work is skipped.
    if (!log::enabled(log::Level::Info)) return util::Ok();
    std::uint64_t last = 0;
    // The samples are in ascending order, so the last match is the largest: with 200 frames it is
    // 120, and frames 0 to 120 are rendered.
    for (const auto index : kSampleFrames)
        if (index < frame_count) last = index;
    std::vector<std::vector<std::uint8_t>> rendered(1);
    std::vector<std::uint8_t> laid_out(static_cast<std::size_t>(layout.frame_bytes()));
    for (std::uint64_t i = 0; i < frame_count && i <= last; ++i) {
        // A render that returns false is reported as a cancelled export.
        if (!samples.render(i, rendered)) return util::Err(kExportCancelled);
        if (std::find(std::begin(kSampleFrames), std::end(kSampleFrames), i) == std::end(kSampleFrames)) continue;
        lay_out_frame(layout, rendered[0], laid_out);
        log_scn_frame_sample(i, laid_out, layout.block_count);
    }
    return util::Ok();
}

// The fixtures whose data goes into the pixel block, with the universes each
// touches, in span order.
struct PixelFixtures {
    // Positions in the caller's spans; touched[n] belongs to the fixture at indices[n], so both
    // lists must grow together.
    std::vector<std::size_t> indices;
    std::vector<std::vector<std::uint16_t>> touched;
};

util::Status check_single_aux(std::span<const std::uint16_t> aux) {
    if (aux.size() <= 1) return util::Ok();
    return util::Err(
        fmt::format("The .scn format has only been observed with a single aux DMX stream (\"Aux1\"); this "
                    "configuration marks {} ports as aux.",
                    aux.size()));
}

// Classifies every fixture by the universes it touches: all on the aux
// universe (skipped), all below the anchor (skipped with a warning), or a
// pixel fixture. A fixture on both sides of either border is refused.
util::Result<PixelFixtures> classify_pixel_fixtures(std::span<const ExportChannelSpan> spans, std::uint16_t base,
                                                    std::span<const std::uint16_t> aux, std::uint16_t anchor) {
    PixelFixtures pixel;
    for (std::size_t i = 0; i < spans.size(); ++i) {
        const auto ranges = dmx_channel_ranges(spans[i], base);
        std::vector<std::uint16_t> touched = fold_channel_ranges(ranges, base);
        // The count is compared with the number of touched universes. With aux universe 5, a
        // fixture on {5} is skipped as aux, one on {5, 6} is refused, and one on {6} goes on to
        // the anchor test.
        const auto on_aux =
            std::count_if(touched.begin(), touched.end(), [&](std::uint16_t u) { return contains(aux, u); });
        // An empty list would also match a count of 0, so it is excluded here and ends in the
        // warning below.
        if (!touched.empty() && static_cast<std::size_t>(on_aux) == touched.size()) continue;  // an aux fixture
        if (on_aux > 0)
            return util::Err(fmt::format(
                "A fixture spans both the aux DMX universe and pixel universes (universes {}) — move it entirely "
                "into one of the two.",
                bracketed(touched)));
        // The anchor may come from a port and lie above some fixtures. With anchor 3, a fixture on
        // {1, 2} is skipped, {2, 3} is refused and {3, 4} is kept. Aux fixtures have already left
        // the loop, so an aux universe below the anchor causes no warning.
        const auto below = std::count_if(touched.begin(), touched.end(), [&](std::uint16_t u) { return u < anchor; });
        if (touched.empty() || static_cast<std::size_t>(below) == touched.size()) {
            log::warn(kTarget,
                      "SCN export: fixture on universe(s) {} lies below the lowest pixel-port universe {} — no output "
                      "reads it, data not exported",
                      bracketed(touched), anchor);
            continue;
        }
        if (below > 0)
            return util::Err(fmt::format(
                "A fixture spans universes {} and crosses below the lowest pixel-port universe {} — the .scn pixel "
                "block cannot store universes below its anchor. Move the fixture fully above it, or lower the port's "
                "start universe to cover it.",
                bracketed(touched), anchor));
        pixel.indices.push_back(i);
        pixel.touched.push_back(std::move(touched));
    }
    // The colour and mapping checks rely on at least one pixel fixture being left.
    if (pixel.indices.empty()) return util::Err("Keine Pixel-Fixtures in diesem Device konfiguriert.");
    return pixel;
}

util::Status check_aux_outside_pixel_block(std::span<const std::uint16_t> aux, std::uint16_t anchor, std::uint16_t hi) {
    // Looking at the first entry is enough, since check_single_aux() has already refused more than
    // one. With pixels on 1..4, aux universe 3 is refused and 5 is accepted.
    if (aux.empty() || anchor > aux.front() || aux.front() > hi) return util::Ok();
    return util::Err(
        fmt::format("The aux DMX universe {} lies inside the pixel universe range {}..{} — the .scn pixel block is "
                    "contiguous, so the aux universe must sit outside it.",
                    aux.front(), anchor, hi));
}

// The file's one colour format: 0 for RGB, 1 for RGBW.
util::Result<std::uint8_t> single_white_flag(std::span<const ExportChannelSpan> spans,
                                             std::span<const std::size_t> pixel) {
    // Collects the distinct channel widths of the pixel fixtures only, so an aux fixture of
    // another width does no harm. {3} gives 0, {4} gives 1, and {3, 4} or a single other width is
    // refused.
    std::set<std::uint64_t> widths;
    for (const auto i : pixel) widths.insert(spans[i].channels);
    if (widths.size() != 1 || (*widths.begin() != 3 && *widths.begin() != 4))
        return util::Err(fmt::format(
            "The .scn format can only carry a single color format per file (RGB or RGBW). This device mixes pixel "
            "widths {}.\n\nIf one of these is an aux DMX channel (e.g. a single DMX fixture on its own universe), "
            "mark its port with the 'Aux' checkbox in the export dialog — aux data is stored as a separate stream "
            "and does not count as pixels. Otherwise split the export per LED type.",
            bracketed(std::vector<std::uint64_t>(widths.begin(), widths.end()))));
    return std::uint8_t{*widths.begin() == 4 ? std::uint8_t{1} : std::uint8_t{0}};
}

// The file's one mapping rule: 1 without channel alignment, 2 with it.
util::Result<std::uint8_t> single_mapping_rule(std::span<const ExportChannelSpan> spans,
                                               std::span<const std::size_t> pixel) {
    // Only none or all of the fixtures may be aligned. The list is not empty, so the two cases
    // cannot both hold.
    const auto aligned =
        std::count_if(pixel.begin(), pixel.end(), [&](std::size_t i) { return spans[i].channel_align; });
    if (aligned != 0 && static_cast<std::size_t>(aligned) != pixel.size())
        return util::Err(
            "The .scn format stores one pixel-to-universe mapping rule for the whole file, but the fixtures of this "
            "device mix 'Channel Align' on and off. Set it identically on every fixture, then export again.");
    return std::uint8_t{aligned == 0 ? std::uint8_t{1} : std::uint8_t{2}};
}

// One output per pixel fixture without a configuration, else one per
// non-aux port; the descriptor table's size is checked last.
util::Status describe_outputs(std::span<const ExportChannelSpan> spans, std::span<const std::size_t> pixel,
                              const std::optional<project::ExportKonfiguration>& config, std::uint16_t anchor,
                              std::size_t aux_ports, ScnPlan& plan) {
    ScnLayout& layout = plan.layout;
    if (!config) {
        // Without a configuration the anchor is the lowest universe among all fixtures, so the
        // universe difference cannot be negative. Start addresses count from 1 and channels from
        // 0: address 1 becomes channel 0. An address of 0 would wrap.
        for (std::size_t n = 0; n < pixel.size(); ++n) {
            const auto& span = spans[pixel[n]];
            layout.descriptors.push_back(
                {span.led_count, std::uint64_t{span.start_address} - 1, std::uint64_t{span.universe} - anchor});
            plan.output_names.push_back(fmt::format("Fixture {}", n + 1));
        }
        layout.output_count = pixel.size();
        log::info(kTarget, "SCN export: no ExportKonfiguration, using {} fixtures as outputs", pixel.size());
    } else {
        for (const auto& port : config->ports) {
            if (port.ist_aux) continue;
            // A port that has pixels is never below the anchor, because the lowest such port sets
            // it. A port without pixels can be; it gets offset 0 instead of a wrapped difference.
            const std::uint64_t offset = port.start_universe >= anchor ? port.start_universe - anchor : 0;
            layout.descriptors.push_back({port.pixel_count, std::uint64_t{port.start_address} - 1, offset});
            plan.output_names.push_back(port.name);
        }
        // Aux ports do not count as outputs, and the comparison keeps the unsigned subtraction
        // from wrapping. A controller with 4 ports, 1 of them aux and 2 described, gives max(3, 2)
        // = 3 outputs.
        const std::uint64_t ports =
            config->controller_port_anzahl > aux_ports ? config->controller_port_anzahl - aux_ports : 0;
        layout.output_count = std::max<std::uint64_t>(ports, layout.descriptors.size());
        log::info(kTarget,
                  "SCN export: using ExportKonfiguration with {} pixel ports + {} aux (controller_port_anzahl={})",
                  layout.descriptors.size(), aux_ports, config->controller_port_anzahl);
    }
    if (layout.descriptors.size() > kScnMaxDescriptors)
        return util::Err(fmt::format("The .scn descriptor table holds at most 32 ports; this configuration has {}.",
                                     layout.descriptors.size()));
    return util::Ok();
}

// Every byte an output reads must be rendered data; the outputs that read
// more are logged and refused together.
util::Status check_outputs_read_rendered_data(std::span<const ExportChannelSpan> spans,
                                              std::span<const std::size_t> pixel, const ScnPlan& plan,
                                              std::uint8_t white, std::uint8_t mapping_rule) {
    const std::uint16_t anchor = plan.anchor;
    // Fixture ranges and output ranges are both measured from the anchor, which makes them
    // directly comparable.
    std::vector<ChannelRange> rendered;
    for (const auto i : pixel)
        for (const auto& r : dmx_channel_ranges(spans[i], anchor)) rendered.push_back(r);
    // Merging lets one output read across several adjoining fixtures: ranges 0..300 and 300..510
    // become 0..510, and a read of 100..400 then fits, though neither fixture alone covers it.
    const std::vector<ChannelRange> covered = merge_channel_ranges(std::move(rendered));
    // A range must fit into one merged range. Those have gaps between them, so a read that crosses
    // from one into the next would include bytes no fixture supplies.
    const auto inside = [&](const ChannelRange& r) {
        return std::any_of(covered.begin(), covered.end(),
                           [&](const ChannelRange& c) { return c.start <= r.start && r.end <= c.end; });
    };
    std::vector<std::string> uncovered;
    for (std::size_t n = 0; n < plan.layout.descriptors.size(); ++n) {
        const auto& d = plan.layout.descriptors[n];
        if (d.pixel_count == 0) continue;
        // The descriptor is turned back into a fixture span, so the bytes it reads come from the
        // same range calculation as the bytes the fixtures fill. The universe is the anchor plus
        // the offset, the address counts from 1 again, and rule 2 means aligned, as in
        // single_mapping_rule().
        ExportChannelSpan reads;
        reads.led_count = d.pixel_count;
        reads.channels = 3u + white;
        reads.universe = static_cast<std::uint16_t>(anchor + d.universe_offset);
        reads.start_address = static_cast<std::uint16_t>(d.start_channel + 1);
        reads.channel_align = mapping_rule == 2;
        const auto ranges = dmx_channel_ranges(reads, anchor);
        // Failures are collected rather than returned at once, so the message names every affected
        // output. The name is found by index, which works because describe_outputs() adds one name
        // per descriptor.
        if (!std::all_of(ranges.begin(), ranges.end(), inside))
            uncovered.push_back(fmt::format("'{}' (universe +{}, channel {})", plan.output_names[n], d.universe_offset,
                                            d.start_channel));
    }
    if (uncovered.empty()) return util::Ok();
    const std::string list = fmt::format("{}", fmt::join(uncovered, ", "));
    log::error(kTarget, "SCN export aborted: {} output(s) read bytes the rendered fixtures do not cover: {}",
               uncovered.size(), list);
    return util::Err(fmt::format(
        "The .scn output descriptors do not match the rendered DMX data — the exported file would not reproduce "
        "the live output.\n\nAffected outputs: {}\n\nCorrect the port's start universe / start address so it "
        "matches the fixtures behind it.",
        list));
}

}  // namespace

void log_scn_fixtures(std::span<const ExportChannelSpan> spans, std::uint32_t framerate) {
    log::info(kTarget, "SCN export: {} fixtures, framerate={}", spans.size(), framerate);
    for (std::size_t i = 0; i < spans.size(); ++i)
        log::info(kTarget, "  Fixture {}: {} LEDs, {} bpp, universe={}, start_addr={}", i, spans[i].led_count,
                  spans[i].channels, spans[i].universe, spans[i].start_address);
}

// Aux ports and ports without pixels are passed over; the result is empty if no other port remains
// or there is no configuration.
std::optional<std::uint16_t> lowest_pixel_port_universe(const std::optional<project::ExportKonfiguration>& config) {
    std::optional<std::uint16_t> lowest;
    if (!config) return lowest;
    for (const auto& port : config->ports)
        if (!port.ist_aux && port.pixel_count > 0 && (!lowest || port.start_universe < *lowest))
            lowest = port.start_universe;
    return lowest;
}

// Tries three sources in turn: the lowest port with pixels, the lowest universe of a fixture that
// does not start on an aux universe, then the base universe. Pixel ports on 5 and 3 give 3, even
// if a fixture sits on 1.
std::uint16_t scn_anchor_universe(const std::optional<project::ExportKonfiguration>& config,
                                  std::span<const ExportChannelSpan> spans,
                                  std::span<const std::uint16_t> aux_universes, std::uint16_t base_universe) {
    if (auto port = lowest_pixel_port_universe(config)) return *port;
    std::optional<std::uint16_t> lowest;
    for (const auto& span : spans)
        if (!contains(aux_universes, span.universe) && (!lowest || span.universe < *lowest)) lowest = span.universe;
    return lowest.value_or(base_universe);
}

std::vector<ChannelRange> merge_channel_ranges(std::vector<ChannelRange> ranges) {
    // Once sorted by start, a range can only touch or overlap the last merged one, so a single
    // pass is enough.
    std::sort(ranges.begin(), ranges.end(), [](const ChannelRange& a, const ChannelRange& b) {
        return a.start != b.start ? a.start < b.start : a.end < b.end;
    });
    std::vector<ChannelRange> merged;
    for (const auto& r : ranges) {
        // A start equal to the previous end joins the two: 0..300, 300..510 and 600..700 become
        // 0..510 and 600..700. Taking the larger end keeps a range that lies inside its
        // predecessor from shortening it.
        if (merged.empty() || r.start > merged.back().end) merged.push_back(r);
        else merged.back().end = std::max(merged.back().end, r.end);
    }
    return merged;
}

util::Result<ScnPlan> prepare_scn_export(std::span<const ExportChannelSpan> spans,
                                         const std::optional<project::ExportKonfiguration>& config,
                                         std::uint32_t framerate, std::uint64_t frame_count, FrameSource& samples) {
    ScnPlan plan;
    plan.frames = plan_frame_layout(spans);
    const std::uint16_t base = plan.frames.base_universe;
    const std::uint64_t block_count = plan.frames.block_count;
    log::info(kTarget, "SCN export: {} frames rendered, universes {}..{} ({} × 512 = {} bytes/frame)", frame_count,
              base, static_cast<std::uint16_t>(base + block_count - 1), block_count, block_count * 512);
    // Runs before the checks, so the samples are in the log even when the export is refused below.
    // It renders at most 241 frames.
    if (auto sampled = log_scn_samples(plan.frames, frame_count, samples); !sampled)
        return util::Err(std::move(sampled).error());

    // Needed before the anchor is chosen, since fixtures starting on an aux universe must not set
    // it.
    const std::vector<std::uint16_t> aux = aux_universes_of(config);
    if (auto single = check_single_aux(aux); !single) return util::Err(std::move(single).error());
    plan.anchor = scn_anchor_universe(config, spans, aux, base);

    auto pixel = classify_pixel_fixtures(spans, base, aux, plan.anchor);
    if (!pixel) return util::Err(std::move(pixel).error());
    const std::uint16_t hi = scn_highest_pixel_universe(pixel->touched, plan.anchor);
    if (auto outside = check_aux_outside_pixel_block(aux, plan.anchor, hi); !outside)
        return util::Err(std::move(outside).error());
    // Both ends count: anchor 3 and highest universe 5 make 3 universes.
    const auto pixel_universes = static_cast<std::uint16_t>(hi - plan.anchor + 1);

    auto white = single_white_flag(spans, pixel->indices);
    if (!white) return util::Err(std::move(white).error());
    auto mapping_rule = single_mapping_rule(spans, pixel->indices);
    if (!mapping_rule) return util::Err(std::move(mapping_rule).error());

    if (!aux.empty()) plan.aux_universe = aux.front();
    // The laid-out frame can be written unchanged only if it starts at the anchor, has exactly the
    // pixel universes and holds no aux data. With base and anchor 1, 4 laid-out blocks and highest
    // pixel universe 3, the fourth block has to be cut, so this is false.
    plan.frames_as_laid_out = plan.anchor == base && pixel_universes == block_count && aux.empty();

    // Fills the descriptors, output count and names in the plan; the coverage check after it reads
    // them and therefore cannot run earlier.
    if (auto described = describe_outputs(spans, pixel->indices, config, plan.anchor, aux.size(), plan); !described)
        return util::Err(std::move(described).error());
    if (auto covered = check_outputs_read_rendered_data(spans, pixel->indices, plan, *white, *mapping_rule); !covered)
        return util::Err(std::move(covered).error());

    // The remaining layout fields are set only after every check has passed, which is why the
    // coverage check receives the colour flag and mapping rule as arguments.
    ScnLayout& layout = plan.layout;
    layout.pixel_universes = pixel_universes;
    layout.aux_ports = aux.size();
    layout.framerate = framerate;
    layout.white = *white;
    layout.mapping_rule = *mapping_rule;
    return plan;
}

void log_scn_frame_sample(std::uint64_t index, std::span<const std::uint8_t> laid_out, std::uint64_t block_count) {
    // Filters the index itself, so a caller may pass every frame.
    if (index != 0 && index != 120 && index != 240) return;
    if (!log::enabled(log::Level::Info)) return;
    if (index == 0) {
        const auto non_zero = std::count_if(laid_out.begin(), laid_out.end(), [](std::uint8_t b) { return b != 0; });
        log::info(kTarget, "  DMX Frame 0: {} bytes, {} non-zero, {} universes", laid_out.size(), non_zero,
                  block_count);
    }
    std::string line = fmt::format("  Frame {}:", index);
    for (std::uint64_t k = 0; k < block_count; ++k) {
        const std::uint64_t from = k * kDmxBlockSize;
        // The first test also guards the second: once the offset is known to be below the size,
        // the unsigned difference cannot wrap.
        if (from >= laid_out.size() || laid_out.size() - from < 4) break;
        line += fmt::format(" u{}=[{}]", k, hex4(laid_out.subspan(from, 4)));
    }
    log::info(kTarget, "{}", line);
}

void rebase_universe_frame(std::span<const std::uint8_t> laid_out, std::uint16_t base_universe, std::uint16_t anchor,
                           std::uint64_t pixel_universes, std::span<std::uint8_t> out) {
    // The buffer is reused from frame to frame, so clearing it stops old data from showing in
    // universes that the laid-out frame does not contain.
    std::fill(out.begin(), out.end(), std::uint8_t{0});
    // With base 3, anchor 2 and 3 pixel universes, block 0 stays zero because universe 2 was not
    // laid out, universe 3 is copied from byte 0 to byte 512, and universe 4 from byte 512 to byte
    // 1024.
    for (std::uint64_t i = 0; i < pixel_universes; ++i) {
        const std::uint64_t universe = std::uint64_t{anchor} + i;
        const std::uint64_t target = i * kDmxBlockSize;
        // The base comparison must come before the subtraction below, which would otherwise wrap
        // for a universe under the base.
        if (universe < base_universe || target + kDmxBlockSize > out.size()) continue;
        const std::uint64_t source = (universe - base_universe) * kDmxBlockSize;
        if (source + kDmxBlockSize > laid_out.size()) continue;
        std::memcpy(out.data() + target, laid_out.data() + source, kDmxBlockSize);
    }
}

void scn_aux_block(std::span<const std::uint8_t> laid_out, std::uint16_t base_universe, std::uint16_t aux,
                   DmxBlock& out) {
    // An aux universe outside the laid-out range yields a block of zeros, not an error, so each
    // frame still gets its aux record.
    out.fill(0);
    if (aux < base_universe) return;
    // With base 1, aux universe 5 starts at byte 4 × 512 = 2048 of the laid-out frame.
    const std::uint64_t source = (std::uint64_t{aux} - base_universe) * kDmxBlockSize;
    if (source + kDmxBlockSize > laid_out.size()) return;
    std::memcpy(out.data(), laid_out.data() + source, kDmxBlockSize);
}

}  // namespace glowmere::exports
