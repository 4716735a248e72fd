#pragma once

// What an operation reports when it fails. Operations carry no front-door
// wording: each front door (commands, REST, OSC, MCP tools, cues) turns the
// kind into its own text. Texts that come from a lower layer (an effect that
// cannot be made, a rig the render loop could not hold) travel in `detail`
// unchanged.

#include <string>
#include <utility>

#include "util/result.hpp"

namespace glowmere::operations {

enum class ErrorKind {
    StatePoisoned,          // an earlier holder failed inside the application's state
    RenderLoopMissing,      // no render loop was started
    QueueFull,              // the render queue has no room (non-waiting sends)
    QueueClosed,            // the render loop has ended
    ReplyDropped,           // the render loop ended before it answered a query
    ReplyTimedOut,          // the render loop did not answer a query in time
    DeviceNotFound,         // detail: the device id asked for
    FixtureNotFound,        // detail: the fixture id asked for
    UnknownProtocol,        // detail: the protocol text given
    Refused,                // detail: the lower layer's text (sizes, values, a store's file error)
    EffectFailed,           // detail: the effect layer's text
    SlotLimit,              // the live slots held and on their way reach the cap (engine::kMaxLiveSlots)
    GroupNotFound,          // detail: the group id asked for
    FixtureNotInGroup,      // detail: the fixture id asked for (the caller knows the group)
    NoCanvas,               // the layout has no canvas to place on
    CueNotFound,            // detail: the cue id asked for
    SettingsPoisoned,       // an earlier holder failed inside a settings record (MCP or control)
    PortOutOfRange,         // an MCP port below 1024
    DataDirMissing,         // detail: why the application data directory could not be found
    AudioRunning,           // a capture is already running
    AudioNotRunning,        // no capture is running
    AudioFailed,            // detail: the audio layer's or the system's text
    PathNotUtf8,            // a file path that cannot be handed on as text
    LaunchFailed,           // detail: why the helper program could not be started
    NoDevicesWithFixtures,  // an export over every device found none with fixtures
    DeviceWithoutFixtures,  // the exported device has no fixtures
    UnknownExportFormat,    // an export format outside the known ones
    FramerateOutOfRange,    // an export's frame rate outside its format's range
};

struct OperationError {
    ErrorKind kind;
    std::string detail;

    friend bool operator==(const OperationError&, const OperationError&) = default;
};

inline OperationError operation_error(ErrorKind kind, std::string detail = {}) {
    return OperationError{kind, std::move(detail)};
}

template <class T>
using OpResult = util::Result<T, OperationError>;
using OpStatus = OpResult<util::Unit>;

inline OpStatus op_ok() { return OpStatus(util::Unit{}); }

inline util::ErrValue<OperationError> op_err(ErrorKind kind, std::string detail = {}) {
    return util::Err(operation_error(kind, std::move(detail)));
}

}  // namespace glowmere::operations
