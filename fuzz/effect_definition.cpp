// seeds: effects
// Any text: the effect definition reader either refuses it or accepts it, and
// then writing and reading the result gives the same definition and text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "effects/effect_definition_json.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace glowmere::effects;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto parsed = parse_effect_definition(text);
    if (!parsed.ok()) return 0;
    const std::string written = effect_definition_to_pretty_json(*parsed);
    auto again = parse_effect_definition(written);
    if (!again.ok() || !(*again == *parsed)) std::abort();
    if (effect_definition_to_pretty_json(*again) != written) std::abort();
    return 0;
}
