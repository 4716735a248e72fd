// seeds: project
// The device records: device lists, fixture lists, a controller's export
// configuration, the LED layout and the devices of a project. A list that
// reads is written and read back to the same text.
#include "fuzz_support.hpp"
#include "project/device_json.hpp"
#include "project/led_layout_json.hpp"
#include "project/project_devices.hpp"

using namespace glowmere;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto [which, text] = fuzz::select(fuzz::as_text(data, size), 5);
    switch (which) {
        case 0:
            fuzz::check_round_trip(
                text, [](std::string_view t) { return project::deserialize_device_list(t); },
                [](const auto& devices) { return project::serialize_device_list_compact(devices); });
            break;
        case 1: {
            auto fixtures = project::deserialize_led_fixture_list(text);
            if (!fixtures) break;
            for (const auto& fixture : *fixtures) (void)project::serialize_led_fixture_compact(fixture);
            break;
        }
        case 2: (void)project::deserialize_export_konfiguration(text); break;
        case 3: (void)project::deserialize_led_layout(text); break;
        default: (void)project::read_project_devices(text); break;
    }
    return 0;
}
