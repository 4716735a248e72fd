/*
 * Builds the starting track that create_sequence puts into a new sequence, leaving other members
 * at their defaults.
 */
#include "engine/timeline/sequence.hpp"

#include "util/uuid.hpp"

namespace glowmere::engine {

Track default_track() {
    Track track;
    track.id = util::new_uuid_v4();
    track.index = 0;
    track.name = "Track 1";
    track.color = std::string(kDefaultTimelineColor);
    return track;
}

}  // namespace glowmere::engine
