#include "operations/brightness_operations.hpp"

#include "engine/event_names.hpp"
#include "engine/event_payloads.hpp"
#include "engine/master_brightness.hpp"
#include "operations/state_events.hpp"

namespace glowmere::operations {

// Clamps, stores and hands the value to the render loop, all under the
// store's lock: concurrent callers cannot leave one value stored and another
// on the wire.
OpResult<float> set_master_brightness(const Services& services, float value) {
    auto locked = services.brightness->lock();
    if (!locked) return op_err(ErrorKind::StatePoisoned);
    const float clamped = engine::clamp_master_brightness(value);
    **locked = clamped;
    if (services.render.started()) {
        if (auto published = services.render.publish_master_brightness(clamped); !published)
            return util::Err(std::move(published).error());
    }
    return clamped;
}

OpResult<float> master_brightness(const Services& services) {
    auto locked = services.brightness->lock();
    if (!locked) return op_err(ErrorKind::StatePoisoned);
    return **locked;
}

OpResult<float> set_and_announce_master_brightness(const Services& services, float value) {
    auto stored = set_master_brightness(services, value);
    if (!stored) return stored;
    announce(services, engine::events::kMasterBrightness, engine::master_brightness_payload(*stored));
    return stored;
}

}  // namespace glowmere::operations
