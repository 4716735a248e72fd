#pragma once

// What every front door works with, split by owner. The immutable services
// (the render link, the effect registry, the settings handles) are set once
// at set-up and read without a lock. Each mutable store has a lock of its
// own; the stores share one poison flag, so a failure inside any of them is
// reported by every operation on the application's state, as the front
// doors' lock texts promise.

#include <memory>
#include <optional>
#include <string>

#include "audio/capture_start.hpp"
#include "effects/effect_registry.hpp"
#include "operations/audio_store.hpp"
#include "operations/cue_store.hpp"
#include "operations/device_store.hpp"
#include "operations/intake_store.hpp"
#include "operations/playback_reads.hpp"
#include "operations/render_link.hpp"
#include "platform/blocking_work_pool.hpp"
#include "platform/shell.hpp"
#include "platform/subsystems.hpp"
#include "project/led_layout.hpp"
#include "project/shared_settings.hpp"
#include "util/poisonable_mutex.hpp"

namespace glowmere::operations {

using LayoutStore = util::PoisonableMutex<project::LedLayout>;  // no positions, preview shown, no canvas
using BrightnessStore = util::PoisonableMutex<float>;           // master brightness 0..1

struct Services {
    // --- immutable after set-up ---
    RenderLink render;
    std::shared_ptr<const effects::EffectRegistry> effect_registry;
    project::SharedMcpConfig mcp_config;
    project::SharedControlConfig control_config;
    // Where a thread started later (a server, a capture) registers, so the
    // application ends it in order.
    std::shared_ptr<platform::Subsystems> subsystems;
    // The audio system, the permission check and the owner of the audio threads.
    audio::CaptureEnvironment audio;
    // Where asynchronous callers run a script's top level (see the pool).
    std::shared_ptr<platform::BlockingWorkPool> blocking_work;
    // Where every operation announces the state change it made, so that no
    // front door has to remember an event; empty: nobody listens. Weak: the
    // application's shell keeps the services as its managed state.
    std::weak_ptr<platform::Shell> events;

    // The shared timeline reads (each with a lock of its own): whoever
    // reads the playback state goes through them.
    std::shared_ptr<PlaybackReads> playback_reads = std::make_shared<PlaybackReads>();

    // --- mutable stores, each behind its own lock ---
    util::SharedPoisonFlag poison;
    std::shared_ptr<DeviceStore> devices;
    std::shared_ptr<IntakeStore> intake;
    std::shared_ptr<CueStore> cues;
    std::shared_ptr<LayoutStore> layout;
    std::shared_ptr<BrightnessStore> brightness;
    std::shared_ptr<AudioStore> audio_capture;

    // Whether an earlier holder of any store's lock failed inside it.
    bool state_poisoned() const { return poison && poison->load(); }
};

using ServicesHandle = std::shared_ptr<const Services>;

struct ServicesInit {
    RenderLink render;
    effects::EffectRegistry effect_registry;
    project::SharedMcpConfig mcp_config;               // null: defaults
    project::SharedControlConfig control_config;       // null: defaults
    std::shared_ptr<platform::Subsystems> subsystems;  // null: a registry of its own
    Intake intake;
    // Parts left null: PortAudio, the "authorized" stand-in, a thread owner
    // of its own, the system clock.
    audio::CaptureEnvironment audio;
    std::shared_ptr<platform::BlockingWorkPool> blocking_work;  // null: a pool of its own
    std::weak_ptr<platform::Shell> events;                      // empty: no events
};

// The services with empty stores (no devices, full brightness, the default
// layout) and what `init` hands over.
std::shared_ptr<Services> make_services(ServicesInit init);

}  // namespace glowmere::operations
