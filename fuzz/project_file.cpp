// seeds: project
// A project file: refused, or read; then written, read again and written
// again to the same text.
#include "fuzz_support.hpp"
#include "project/project_file.hpp"

using namespace glowmere;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto project = project::deserialize_project_file(fuzz::as_text(data, size));
    if (!project) return 0;
    const std::string written = project::serialize_project_file_pretty(*project);
    auto again = project::deserialize_project_file(written);
    fuzz::check(again.ok());
    fuzz::check(project::serialize_project_file_pretty(*again) == written);
    return 0;
}
