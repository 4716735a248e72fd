// seeds: fuzz/parameter_value effects
// Parameter values and maps as the commands and documents carry them, and
// parameter definitions.
#include "effects/parameter_definition_json.hpp"
#include "effects/parameter_value_json.hpp"
#include "effects/parameter_value_parser.hpp"
#include "fuzz_support.hpp"
#include "json/reader.hpp"

using namespace glowmere;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto [which, text] = fuzz::select(fuzz::as_text(data, size), 4);
    switch (which) {
        case 0: (void)effects::parse_parameter_value_document(text); break;
        case 1: (void)effects::parse_parameter_map(text); break;
        case 2: (void)effects::parse_parameter_definitions(text); break;
        default: {
            auto tree = json::parse(text);
            if (tree) (void)effects::parse_parameter_value(*tree);
            break;
        }
    }
    return 0;
}
