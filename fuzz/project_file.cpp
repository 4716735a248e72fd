// seeds: project
// A project file: refused, or read; then written, read again and written
// again to the same text.
#include "fuzz_support.hpp"
#include "project/project_file.hpp"

using namespace glowmere;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::check_round_trip(
        fuzz::as_text(data, size), [](std::string_view text) { return project::deserialize_project_file(text); },
        [](const auto& file) { return project::serialize_project_file_pretty(file); });
    return 0;
}
