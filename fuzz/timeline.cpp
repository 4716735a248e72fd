// seeds: timeline
// The timeline readers: sequences, segment lists, transitions and parameter
// automations. A sequence that reads is written and read back to the same text.
#include "engine/timeline/automation_json.hpp"
#include "engine/timeline/segment_json.hpp"
#include "engine/timeline/sequence_json.hpp"
#include "fuzz_support.hpp"
#include "json/reader.hpp"

using namespace glowmere;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto [which, text] = fuzz::select(fuzz::as_text(data, size), 4);
    switch (which) {
        case 0:
            fuzz::check_round_trip(
                text, [](std::string_view t) { return engine::parse_sequence_json(t); },
                [](const auto& sequence) { return engine::serialize_sequence_pretty(sequence); });
            break;
        case 1: {
            auto segments = engine::deserialize_segment_list(text);
            if (segments) (void)engine::segments_to_json_value(*segments);
            break;
        }
        case 2: (void)engine::deserialize_segment_transition(text); break;
        default: (void)engine::deserialize_automations(text); break;
    }
    return 0;
}
