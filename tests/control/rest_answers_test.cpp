// Answer bodies written out by hand: compact JSON, keys in byte order.
#include <gtest/gtest.h>

#include "control/rest_answers.hpp"

using namespace glowmere;
using namespace glowmere::control;

namespace {
// The status code and the complete body. The body is compared as text, so key order and spacing
// count, not just the JSON value.
struct Expected {
    int status;
    std::string body;
};
// Shared by all tests here, so error answers are held to the JSON content type as well.
void expect_answer(const platform::http::Response& response, const Expected& expected) {
    EXPECT_EQ(response.result_int(), expected.status);
    EXPECT_EQ(response.body(), expected.body);
    EXPECT_EQ(response[platform::http::beast_http::field::content_type], "application/json");
}
}  // namespace

TEST(RestAnswers, ControlResults) {
    // Success carries no data beyond the flag; a failed action gives 400 with its error text
    // passed on unchanged.
    expect_answer(control_result_response(util::Ok()), {200, R"({"ok":true})"});
    expect_answer(control_result_response(util::Err(std::string("Render loop not started"))),
                  {400, R"({"error":"Render loop not started","ok":false})"});
}

// The status of a failure is derived from its text: an error containing "not found" gives 404, any
// other gives 400. Rewording the cue lookup's error would therefore change the status that clients
// see.
TEST(RestAnswers, CueGo) {
    expect_answer(cue_go_response(std::string("Intro \"A\"")), {200, R"({"cue":"Intro \"A\"","ok":true})"});
    expect_answer(cue_go_response(util::Err(std::string("Cue '9' not found"))),
                  {404, R"({"error":"Cue '9' not found","ok":false})"});
    expect_answer(cue_go_response(util::Err(std::string("Send failed: channel closed"))),
                  {400, R"({"error":"Send failed: channel closed","ok":false})"});
    // Only the exact lower-case words count.
    expect_answer(cue_go_response(util::Err(std::string("Not Found here"))),
                  {400, R"({"error":"Not Found here","ok":false})"});
}

// The float is widened to double before it is written, so 0.3f shows the digits of its nearest
// float value, 0.30000001192092896, while 0.5 and 0.25 are exact and stay short. Whole numbers
// keep their ".0". JSON has no notation for NaN or infinity, so both become null.
TEST(RestAnswers, BrightnessTexts) {
    struct Case {
        float value;
        std::string text;
    } cases[] = {
        {0.3f, "0.30000001192092896"}, {0.5f, "0.5"}, {1.0f, "1.0"},      {0.0f, "0.0"}, {0.25f, "0.25"},
        {0.1f, "0.10000000149011612"}, {NAN, "null"}, {INFINITY, "null"},
    };
    for (const auto& c : cases) {
        // Reading and setting must write the same value in the same way; only the "ok" key
        // differs.
        expect_answer(get_brightness_response(c.value), {200, "{\"value\":" + c.text + "}"});
        expect_answer(set_brightness_response(c.value), {200, "{\"ok\":true,\"value\":" + c.text + "}"});
    }
    expect_answer(set_brightness_response(util::Err(std::string("Mutex poisoned: x"))),
                  {400, R"({"error":"Mutex poisoned: x","ok":false})"});
}

TEST(RestAnswers, CueList) {
    expect_answer(cue_list_response({}), {200, R"({"cues":[]})"});
    // An empty label is still listed as "" and not left out. Markup characters in a label pass
    // through unescaped, so whoever shows the label has to treat it as text.
    expect_answer(cue_list_response({{"1", "", "look"}, {"2a", "Finale <b>", "show"}}),
                  {200, R"({"cues":[{"kind":"look","label":"","number":"1"},)"
                        R"({"kind":"show","label":"Finale <b>","number":"2a"}]})"});
}

TEST(RestAnswers, Status) {
    // Every field is given a value other than its default, so a field that is dropped or mixed up
    // shows in the body.
    PlaybackStatus running;
    running.has_sequence = true;
    running.position_ms = 1500;
    running.duration_ms = 60000;
    running.loop_active = true;
    running.state = "Running";
    running.active_segment_ids = {"seg-a", "seg-b"};
    // The brightness and the active cue are passed in beside the playback status and merged into
    // one flat object, sorted by key with the rest.
    expect_answer(status_response(running, 0.3f, CueSummary{"3", "Chorus", "look"}),
                  {200, R"({"active_cue":{"kind":"look","label":"Chorus","number":"3"},)"
                        R"("active_segment_ids":["seg-a","seg-b"],"duration_ms":60000,"has_sequence":true,)"
                        R"("loop_active":true,"master_brightness":0.30000001192092896,"position_ms":1500,)"
                        R"("state":"Running"})"});
    // A default status describes a stopped player. Without an active cue the key stays and holds
    // null, so clients find the same keys in each successful answer.
    expect_answer(status_response(PlaybackStatus{}, 1.0f, std::nullopt),
                  {200, R"({"active_cue":null,"active_segment_ids":[],"duration_ms":0,"has_sequence":false,)"
                        R"("loop_active":false,"master_brightness":1.0,"position_ms":0,"state":"Stopped"})"});
    // A failed snapshot outweighs the brightness passed with it: the body holds only the error,
    // without the "ok" key that failed actions have.
    expect_answer(status_response(util::Err(std::string("Timeout waiting for snapshot")), 1.0f, std::nullopt),
                  {500, R"({"error":"Timeout waiting for snapshot"})"});
}
