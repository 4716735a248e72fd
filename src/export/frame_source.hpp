#pragma once

// Where an export's frames come from: the offline renderer in the program, a
// scripted source in tests. Frames are asked for in order, one at a time, so
// an export holds one frame per device however long the sequence is.

#include <cstdint>
#include <span>
#include <vector>

namespace glowmere::exports {

// The error of an export that was called off before its file was complete.
inline constexpr const char* kExportCancelled = "Export abgebrochen";

class FrameSource {
public:
    virtual ~FrameSource() = default;
    // Fills devices[d] with the channel bytes of exported device d at frame
    // `index`: each fixture's LEDs in fixture order, no colour order applied.
    // False: the export was called off (the application is stopping).
    virtual bool render(std::uint64_t index, std::span<std::vector<std::uint8_t>> devices) = 0;
};

}  // namespace glowmere::exports
