/*
 * Copies a device's fixtures into the separate lists an export works from.
 */
#include "export/export_device.hpp"

namespace glowmere::exports {

ExportFixture export_fixture_of(const project::LedFixture& f) {
    ExportFixture e;
    e.led_count = f.led_count;
    e.pixel_offset = f.pixel_offset;
    e.color_temperature_kelvin = f.color_temperature_kelvin;
    e.led_type = f.led_type;
    e.id = f.id;
    e.matrix_breite = f.matrix_breite;
    e.matrix_serpentin = f.matrix_serpentin;
    e.matrix_vertikal = f.matrix_vertikal;
    e.matrix_start = f.matrix_start;
    return e;
}

ExportChannelSpan channel_span_of(const project::LedFixture& f) {
    // Filled by position, so the order must follow the struct's members; swapping the two 16-bit
    // ones would still compile.
    return {f.led_count, channels_of(f.led_type), f.universe, f.start_address, f.channel_align};
}

ExportDevice export_device_of(const project::Device& device) {
    ExportDevice d;
    d.fixtures.reserve(device.fixtures.size());
    d.spans.reserve(device.fixtures.size());
    d.color_orders.reserve(device.fixtures.size());
    // One entry per fixture goes into each list, keeping index i on the same fixture;
    // apply_color_order pairs them by position.
    for (const auto& f : device.fixtures) {
        d.fixtures.push_back(export_fixture_of(f));
        d.spans.push_back(channel_span_of(f));
        d.color_orders.push_back(f.color_order);
    }
    return d;
}

}  // namespace glowmere::exports
