#pragma once

// The temporary files of whole-file writes: `.<target name>.tmp-<12 hex>` in
// the target's folder. A process killed mid-write leaves its temporary file;
// the next write of the same target (and the start-up sweep of the data
// directory) removes it. Only names of exactly this pattern are touched, and
// never a file that a live writer still holds: writers keep an exclusive
// flock on their temporary file, and this process's own writes in flight are
// known by name.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace glowmere::util {

inline constexpr std::string_view kTempMarker = ".tmp-";
inline constexpr std::size_t kTempSuffixLength = 12;  // hex digits

// `.<target_name>.tmp-<suffix>`
std::string temporary_name(std::string_view target_name, std::string_view suffix);

// True for `file_name` == `.<target_name>.tmp-` and 12 lower-case hex digits.
bool is_temporary_of(std::string_view file_name, std::string_view target_name);

// Removes the abandoned temporary files of `target` from its folder and
// returns how many went. Errors are ignored: a sweep never fails a write.
std::size_t sweep_stale_temporaries(const std::filesystem::path& target);

// While alive, marks `temp` as a write in flight of this process.
class TemporaryInFlight {
public:
    explicit TemporaryInFlight(std::filesystem::path temp);
    ~TemporaryInFlight();
    TemporaryInFlight(const TemporaryInFlight&) = delete;
    TemporaryInFlight& operator=(const TemporaryInFlight&) = delete;

private:
    std::filesystem::path temp_;
};

}  // namespace glowmere::util
