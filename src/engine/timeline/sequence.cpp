#include "engine/timeline/sequence.hpp"

#include "util/uuid.hpp"

namespace glowmere::engine {

Track default_track() {
    Track track;
    track.id = util::new_uuid_v4();
    track.index = 0;
    track.name = "Track 1";
    track.color = "#6366f1";
    return track;
}

}  // namespace glowmere::engine
