/*
 * Declares the plain records that carry a tool call's arguments, each with its name and access to
 * its field table as static members. input_schema<Rec>() works on any of them through those two
 * members, so a record needs no base class or registration for it. A new argument takes a member
 * here and an entry in the table; a member without an entry does not show up in the schema. Some
 * records own their members, others inherit them from the engine's timeline edits.
 */
#pragma once

// The argument records of the 27 tools that take arguments, in catalogue
// order. Each type's field table (request_types.cpp) is the one place its
// fields are declared: reading (request_fields.hpp) and the input schema
// (request_schema.hpp) both come from it. Optional fields are std::optional:
// an absent key and null both leave them empty.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/timeline/sequence_edit.hpp"
#include "mcp/request_fields.hpp"

namespace glowmere::mcp {

using IdList = std::vector<std::string>;

// #Type makes the type's own name the text of kName, which becomes the schema title and appears in
// the message of a failed check. fields() is only declared, so each use needs a definition
// elsewhere. The last semicolon is left to the place of use.
#define GLOWMERE_MCP_REQUEST(Type)                   \
    static constexpr std::string_view kName = #Type; \
    static const RequestFields<Type>& fields()

struct StartEffectRequest {
    std::string effect_id;
    // No value and an empty list are separate states; the optional keeps them apart.
    std::optional<IdList> target_fixture_ids;
    GLOWMERE_MCP_REQUEST(StartEffectRequest);
};

struct StopEffectRequest {
    // Without a value the request concerns all running effects, not a single slot.
    std::optional<std::string> slot_id;
    GLOWMERE_MCP_REQUEST(StopEffectRequest);
};

struct SetParameterRequest {
    std::string slot_id;
    std::string parameter_id;
    // Kept as the raw text; the record does not hold a parsed value.
    std::string value_json;
    GLOWMERE_MCP_REQUEST(SetParameterRequest);
};

struct GetEffectParametersRequest {
    std::string effect_id;
    GLOWMERE_MCP_REQUEST(GetEffectParametersRequest);
};

struct StartScriptEffectRequest {
    std::string source_code;
    // An optional so that a missing name differs from an empty one.
    std::optional<std::string> name;
    std::optional<IdList> target_fixture_ids;
    GLOWMERE_MCP_REQUEST(StartScriptEffectRequest);
};

struct ValidateScriptRequest {
    std::string source_code;
    GLOWMERE_MCP_REQUEST(ValidateScriptRequest);
};

struct SetSequencePositionRequest {
    // Numbers and flags in these records get an initial value because, unlike std::string, they
    // would otherwise be indeterminate in a default-initialised record.
    std::uint64_t position_ms = 0;
    GLOWMERE_MCP_REQUEST(SetSequencePositionRequest);
};

struct SetSequenceLoopRequest {
    bool loop_active = false;
    GLOWMERE_MCP_REQUEST(SetSequenceLoopRequest);
};

struct CreateSequenceRequest {
    std::string label;
    std::uint64_t duration_ms = 0;
    // Empty means no tempo was given.
    std::optional<double> bpm;
    GLOWMERE_MCP_REQUEST(CreateSequenceRequest);
};

// A timeline edit the tool passes on as read: the engine's record, declared
// as a request like the others. Its members belong to the engine's type, so
// its field table (request_types.cpp) names the request type to each maker.
struct UpdateSequenceMetaRequest : engine::UpdateSequenceMeta {
    GLOWMERE_MCP_REQUEST(UpdateSequenceMetaRequest);
};

struct AddTrackRequest {
    std::string name;
    std::optional<std::string> color;
    std::optional<IdList> target_fixture_ids;
    GLOWMERE_MCP_REQUEST(AddTrackRequest);
};

// Inherits track_id, so the request can be passed wherever the engine's record is expected by
// reference.
struct RemoveTrackRequest : engine::RemoveTrack {
    GLOWMERE_MCP_REQUEST(RemoveTrackRequest);
};

// A field added to the engine's record reaches callers only once the table lists it.
struct UpdateTrackRequest : engine::UpdateTrack {
    GLOWMERE_MCP_REQUEST(UpdateTrackRequest);
};

struct AddSegmentRequest {
    std::string effect_id;
    // Both times are positions on the timeline in milliseconds, and both must be supplied.
    std::uint64_t start_ms = 0;
    std::uint64_t end_ms = 0;
    std::optional<std::string> track_id;
    std::optional<std::string> label;
    std::optional<std::string> color;
    std::optional<double> opacity;
    std::optional<IdList> target_fixture_ids;
    GLOWMERE_MCP_REQUEST(AddSegmentRequest);
};

struct RemoveSegmentRequest : engine::RemoveSegment {
    GLOWMERE_MCP_REQUEST(RemoveSegmentRequest);
};

// The base supplies the id and the optional times and track.
struct MoveSegmentRequest : engine::MoveSegment {
    GLOWMERE_MCP_REQUEST(MoveSegmentRequest);
};

// Declares its own members instead of inheriting an engine edit; blend_mode, for one, is held as
// text.
struct UpdateSegmentRequest {
    std::string segment_id;
    std::optional<std::string> label;
    std::optional<double> opacity;
    std::optional<std::string> blend_mode;
    std::optional<std::string> color;
    std::optional<IdList> target_fixture_ids;
    // 0 is a given value that disables looping; no value means the caller did not mention it.
    std::optional<std::uint64_t> loop_dauer_ms;
    GLOWMERE_MCP_REQUEST(UpdateSegmentRequest);
};

struct SetSegmentStaticParameterRequest {
    std::string segment_id;
    std::string parameter_id;
    std::string value_json;
    GLOWMERE_MCP_REQUEST(SetSegmentStaticParameterRequest);
};

struct SetSegmentTransitionRequest {
    std::string segment_id;
    std::optional<std::uint64_t> fade_in_ms;
    std::optional<std::uint64_t> fade_out_ms;
    // Easings are held as names in text form, not as an enum.
    std::optional<std::string> fade_in_easing;
    std::optional<std::string> fade_out_easing;
    GLOWMERE_MCP_REQUEST(SetSegmentTransitionRequest);
};

struct AddKeyframeRequest {
    std::string segment_id;
    std::string parameter_id;
    // Relative to the start of the segment.
    std::uint64_t time_ms = 0;
    std::string value_json;
    std::optional<std::string> easing;
    GLOWMERE_MCP_REQUEST(AddKeyframeRequest);
};

struct RemoveKeyframeRequest {
    std::string segment_id;
    std::string parameter_id;
    // Selects the keyframe together with the two ids above.
    std::uint64_t time_ms = 0;
    GLOWMERE_MCP_REQUEST(RemoveKeyframeRequest);
};

struct ClearAutomationRequest {
    std::string segment_id;
    std::string parameter_id;
    GLOWMERE_MCP_REQUEST(ClearAutomationRequest);
};

struct AddMarkerRequest {
    // A timeline position, in contrast to AddKeyframeRequest.
    std::uint64_t time_ms = 0;
    std::string label;
    std::optional<std::string> color;
    std::optional<std::string> kind;
    GLOWMERE_MCP_REQUEST(AddMarkerRequest);
};

struct RemoveMarkerRequest {
    std::string marker_id;
    GLOWMERE_MCP_REQUEST(RemoveMarkerRequest);
};

struct AddDeviceRequest {
    std::string name;
    std::string ip;
    // The 16-bit type matches the maximum of 65535 that the U16 kind publishes.
    std::uint16_t port = 0;
    GLOWMERE_MCP_REQUEST(AddDeviceRequest);
};

struct RemoveDeviceRequest {
    std::string device_id;
    GLOWMERE_MCP_REQUEST(RemoveDeviceRequest);
};

struct AddFixtureRequest {
    std::string device_id;
    std::uint16_t universe = 0;
    std::string name;
    std::string led_type;
    // DMX addresses count from 1, so the initial 0 is only a placeholder until a value is read.
    std::uint16_t start_address = 0;
    std::uint64_t led_count = 0;
    std::uint64_t pixel_offset = 0;
    // Both 0 and no value stand for a one-dimensional strip.
    std::optional<std::uint64_t> matrix_breite;
    std::optional<bool> matrix_serpentin;
    std::optional<bool> matrix_vertikal;
    std::optional<std::string> matrix_start;
    GLOWMERE_MCP_REQUEST(AddFixtureRequest);
};

#undef GLOWMERE_MCP_REQUEST

}  // namespace glowmere::mcp
