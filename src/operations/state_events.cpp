/*
 * Hands events to the shell that the services hold weakly; locking keeps it alive during the emit,
 * and an expired shell drops the event.
 */
#include "operations/state_events.hpp"

#include "engine/event_names.hpp"

namespace glowmere::operations {

void announce(const Services& services, std::string_view name, std::string payload_json) {
    if (auto sink = services.events.lock()) platform::emit_quietly(*sink, name, std::move(payload_json));
}

void announce_devices_updated(const Services& services) { announce(services, engine::events::kDevicesUpdated, "null"); }

}  // namespace glowmere::operations
