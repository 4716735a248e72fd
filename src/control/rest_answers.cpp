/*
 * Turns results the control has already given into the JSON responses of the REST routes. Each
 * function lets a writer fill a local string with one object and then moves that string into the
 * response, so the object must be closed before the move. Failures that carry "ok":false share
 * error_answer. The calls name the keys in byte order, so a new member belongs at its sorted
 * place.
 */
#include "control/rest_answers.hpp"

#include "json/writer.hpp"

namespace glowmere::control {
namespace http = platform::http;

namespace {

void write_cue(json::Writer& w, const CueSummary& cue) {
    w.begin_object();
    w.member("kind", cue.kind).member("label", cue.label).member("number", cue.number);
    w.end_object();
}

http::Response error_answer(http::Status status, const std::string& text) {
    std::string body;
    json::Writer w(body, json::Layout::Compact);
    w.begin_object().member("error", text).member("ok", false).end_object();
    return http::json_response(status, std::move(body));
}

}  // namespace

http::Response control_result_response(const util::Status& result) {
    if (!result) return error_answer(http::Status::bad_request, result.error());
    return http::json_response(http::Status::ok, "{\"ok\":true}");
}

http::Response cue_go_response(const util::Result<std::string>& result) {
    if (!result) {
        // The error is only a text, so the status is found by searching it: "Cue '7' not found"
        // gives 404, "Render loop not started" gives 400. Rewording the control's message can
        // therefore change the status.
        const bool not_found = result.error().find("not found") != std::string::npos;
        return error_answer(not_found ? http::Status::not_found : http::Status::bad_request, result.error());
    }
    std::string body;
    json::Writer w(body, json::Layout::Compact);
    w.begin_object().member("cue", *result).member("ok", true).end_object();
    return http::json_response(http::Status::ok, std::move(body));
}

http::Response set_brightness_response(const util::Result<float>& result) {
    if (!result) return error_answer(http::Status::bad_request, result.error());
    std::string body;
    json::Writer w(body, json::Layout::Compact);
    w.begin_object().member("ok", true).key("value").f64(static_cast<double>(*result)).end_object();
    return http::json_response(http::Status::ok, std::move(body));
}

http::Response get_brightness_response(float brightness) {
    std::string body;
    json::Writer w(body, json::Layout::Compact);
    w.begin_object().key("value").f64(static_cast<double>(brightness)).end_object();
    return http::json_response(http::Status::ok, std::move(body));
}

http::Response cue_list_response(const std::vector<CueSummary>& cues) {
    std::string body;
    json::Writer w(body, json::Layout::Compact);
    w.begin_object().key("cues").begin_array();
    for (const auto& cue : cues) write_cue(w, cue);
    w.end_array().end_object();
    return http::json_response(http::Status::ok, std::move(body));
}

http::Response status_response(const util::Result<PlaybackStatus>& snapshot, float brightness,
                               const std::optional<CueSummary>& active_cue) {
    std::string body;
    json::Writer w(body, json::Layout::Compact);
    // This error object has no "ok" member, unlike those of error_answer. Brightness and active
    // cue are not looked at here, so a caller with a failed snapshot may pass placeholders.
    if (!snapshot) {
        w.begin_object().member("error", snapshot.error()).end_object();
        return http::json_response(http::Status::internal_server_error, std::move(body));
    }
    const PlaybackStatus& s = *snapshot;
    w.begin_object();
    w.key("active_cue");
    // The key is written either way, with null when no cue is active, so the object has the same
    // members in every 200 answer.
    if (active_cue) write_cue(w, *active_cue);
    else w.null();
    w.member("active_segment_ids", s.active_segment_ids)
        .member("duration_ms", s.duration_ms)
        .member("has_sequence", s.has_sequence)
        .member("loop_active", s.loop_active)
        .key("master_brightness")
        .f64(static_cast<double>(brightness))
        .member("position_ms", s.position_ms)
        .member("state", s.state);
    w.end_object();
    return http::json_response(http::Status::ok, std::move(body));
}

}  // namespace glowmere::control
