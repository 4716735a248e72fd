#pragma once

// The JSON answers of the REST routes: compact, the keys of every object in
// byte order, the brightness (a 32-bit float) written as the shortest text of
// its 64-bit widening (0.3 -> 0.30000001192092896, 1 -> 1.0), null when not
// finite.

#include <optional>
#include <string>
#include <vector>

#include "control/remote_control.hpp"
#include "platform/http/message.hpp"
#include "util/result.hpp"

namespace glowmere::control {

// 200 {"ok":true}, or 400 {"error":<text>,"ok":false}.
platform::http::Response control_result_response(const util::Status& result);
// 200 {"cue":<display text>,"ok":true}; 404 when the error holds "not found", else 400.
platform::http::Response cue_go_response(const util::Result<std::string>& result);
// 200 {"ok":true,"value":<stored>}, or 400 as above.
platform::http::Response set_brightness_response(const util::Result<float>& result);
// 200 {"value":<brightness>}.
platform::http::Response get_brightness_response(float brightness);
// 200 {"cues":[{"kind":..,"label":..,"number":..},...]}.
platform::http::Response cue_list_response(const std::vector<CueSummary>& cues);
// 200 with the status object, or 500 {"error":<text>}.
platform::http::Response status_response(const util::Result<PlaybackStatus>& snapshot, float brightness,
                                         const std::optional<CueSummary>& active_cue);

}  // namespace glowmere::control
