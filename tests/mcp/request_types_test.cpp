/*
 * Pins how read_request turns a tool's JSON arguments into a typed record, and the exact error
 * text when it cannot. Most tests go through `read`, which parses the text and passes the tree on,
 * or through `error_of`, which expects a failure and returns its message. Some number fields also
 * accept numeric text while others insist on a JSON number, and the two kinds fail with different
 * messages.
 */
#include <gtest/gtest.h>

#include <string>

#include "json/reader.hpp"
#include "mcp/request_types.hpp"

namespace glowmere::mcp {
namespace {

json::Value tree(const std::string& text) {
    // `text` must be valid JSON: these tests are about reading records, not about the parser.
    auto parsed = json::parse(text);
    EXPECT_TRUE(parsed.ok()) << text;
    return *parsed;
}

template <class Rec>
util::Result<Rec> read(const std::string& arguments) {
    // The tree ends with this call, so a record must own its strings and lists and not point into
    // the tree.
    const json::Value v = tree(arguments);
    return read_request<Rec>(&v);
}

template <class Rec>
std::string error_of(const std::string& arguments) {
    auto r = read<Rec>(arguments);
    EXPECT_FALSE(r.ok()) << arguments;
    // error() is asked for only on a failed result; an unexpected success yields an empty string,
    // which then also fails the caller's comparison.
    return r.ok() ? std::string() : r.error();
}

TEST(RequestTypes, PositionAsNumberOrNumericText) {
    // A leading plus sign is accepted in text.
    for (const char* args : {R"({"position_ms": 1500})", R"({"position_ms": "1500"})", R"({"position_ms": "+1500"})"}) {
        auto r = read<SetSequencePositionRequest>(args);
        ASSERT_TRUE(r.ok()) << args << ": " << r.error();
        EXPECT_EQ(r->position_ms, 1500u);
    }
}

TEST(RequestTypes, PositionFailures) {
    // Text is handed to the integer parser, which says what is wrong with the digits. A JSON value
    // that is neither text nor a fitting number is refused by its shape, so "-5" and -5 give
    // different messages. For this required field null is a wrong value, whereas a missing key has
    // its own message.
    const std::pair<std::string, std::string> cases[] = {
        {R"({"position_ms": " 1500"})", "invalid digit found in string"},
        {R"({"position_ms": "-5"})", "invalid digit found in string"},
        {R"({"position_ms": ""})", "cannot parse integer from empty string"},
        {R"({"position_ms": -5})", "data did not match any variant of untagged enum StringOrNum"},
        {R"({"position_ms": 1.5})", "data did not match any variant of untagged enum StringOrNum"},
        {R"({"position_ms": true})", "data did not match any variant of untagged enum StringOrNum"},
        {R"({"position_ms": null})", "data did not match any variant of untagged enum StringOrNum"},
        {R"({})", "missing field `position_ms`"},
    };
    for (const auto& [args, error] : cases) EXPECT_EQ(error_of<SetSequencePositionRequest>(args), error) << args;
}

TEST(RequestTypes, AbsentArgumentsAreAnEmptyObject) {
    // A null pointer stands for a call without arguments and reads like `{}`: fine when the fields
    // are optional, an error when one is required.
    auto stop = read_request<StopEffectRequest>(nullptr);
    ASSERT_TRUE(stop.ok());
    EXPECT_FALSE(stop->slot_id.has_value());
    auto missing = read_request<StartEffectRequest>(nullptr);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), "missing field `effect_id`");
    auto meta = read<UpdateSequenceMetaRequest>("{}");
    ASSERT_TRUE(meta.ok());
    EXPECT_FALSE(meta->label || meta->duration_ms || meta->bpm || meta->loop_active || meta->loop_crossfade_ms);
}

TEST(RequestTypes, PortOfAddDevice) {
    auto ok = read<AddDeviceRequest>(R"({"name": "A", "ip": "10.0.0.1", "port": "6454"})");
    ASSERT_TRUE(ok.ok()) << ok.error();
    EXPECT_EQ(ok->port, 6454);
    EXPECT_EQ(ok->name, "A");
    EXPECT_EQ(ok->ip, "10.0.0.1");
    // 70000 is above 65535, the highest port. As a number it matches no accepted shape; as text
    // its digits parse first and then overflow, hence the two messages.
    EXPECT_EQ(error_of<AddDeviceRequest>(R"({"name": "A", "ip": "x", "port": 70000})"),
              "data did not match any variant of untagged enum StringOrNum");
    EXPECT_EQ(error_of<AddDeviceRequest>(R"({"name": "A", "ip": "x", "port": "70000"})"),
              "number too large to fit in target type");
    EXPECT_EQ(error_of<AddDeviceRequest>(R"({"name": "A", "ip": "x"})"), "missing field `port`");
}

TEST(RequestTypes, Opacity) {
    // 0.5 has an exact binary form, so comparing with == is sound here.
    auto half = read<AddSegmentRequest>(R"({"effect_id": "feuer", "start_ms": 0, "end_ms": 10, "opacity": "0.5"})");
    ASSERT_TRUE(half.ok()) << half.error();
    EXPECT_EQ(half->opacity, 0.5);
    auto one = read<UpdateSegmentRequest>(R"({"segment_id": "s", "opacity": 1})");
    ASSERT_TRUE(one.ok());
    EXPECT_EQ(one->opacity, 1.0);
    // For an optional field null means absent, unlike the required position above.
    auto none = read<UpdateSegmentRequest>(R"({"segment_id": "s", "opacity": null})");
    ASSERT_TRUE(none.ok());
    EXPECT_FALSE(none->opacity.has_value());
    EXPECT_EQ(error_of<UpdateSegmentRequest>(R"({"segment_id": "s", "opacity": "half"})"), "invalid float literal");
}

TEST(RequestTypes, StrictAndLenientCountsOfAddFixture) {
    // Holds the fields shared by the three cases, without braces, so that each case can append its
    // own counts. `universe` is given as text to show that it is lenient.
    const std::string base = R"("device_id": "d", "universe": "1", "name": "n", "led_type": "RGB",
                                "start_address": 1, "pixel_offset": 0)";
    auto ok = read<AddFixtureRequest>("{" + base + R"(, "led_count": "8", "matrix_breite": 4})");
    ASSERT_TRUE(ok.ok()) << ok.error();
    EXPECT_EQ(ok->led_count, 8u);
    EXPECT_EQ(ok->universe, 1);
    EXPECT_EQ(ok->matrix_breite, 4u);
    // `led_count` accepts the text "8", but `matrix_breite` takes a JSON number alone.
    EXPECT_EQ(error_of<AddFixtureRequest>("{" + base + R"(, "led_count": 8, "matrix_breite": "4"})"),
              "invalid type: string \"4\", expected usize");
    // A negative integer has the right kind but lies out of range, so the message says "invalid
    // value" instead of "invalid type".
    EXPECT_EQ(error_of<AddFixtureRequest>("{" + base + R"(, "led_count": 8, "matrix_breite": -1})"),
              "invalid value: integer `-1`, expected usize");
}

TEST(RequestTypes, StrictKindsRefuseOtherKinds) {
    // The message names the kind found and the kind expected. Numbers are not turned into text.
    EXPECT_EQ(error_of<StartEffectRequest>(R"({"effect_id": 5})"), "invalid type: integer `5`, expected a string");
    EXPECT_EQ(error_of<StartEffectRequest>(R"({"effect_id": null})"), "invalid type: null, expected a string");
    // A single string is not taken as a list of one.
    EXPECT_EQ(error_of<StartEffectRequest>(R"({"effect_id": "a", "target_fixture_ids": "f1"})"),
              "invalid type: string \"f1\", expected a sequence");
    EXPECT_EQ(error_of<SetSequenceLoopRequest>(R"({"loop_active": "yes"})"),
              "invalid type: string \"yes\", expected a boolean");
    // An array is not read as the fields in order.
    EXPECT_EQ(error_of<StartEffectRequest>(R"([1])"), "invalid type: sequence, expected struct StartEffectRequest");
}

TEST(RequestTypes, UnknownKeysAreSkipped) {
    // One unknown key comes before the needed one and one after it, the latter with nested content
    // that must be skipped whole.
    auto r = read<StartEffectRequest>(R"({"extra": true, "effect_id": "feuer", "zzz": {"x": [1]}})");
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->effect_id, "feuer");
    EXPECT_FALSE(r->target_fixture_ids.has_value());
}

TEST(RequestTypes, PresentKeysAreReadInByteOrderBeforeMissingOnes) {
    // `label` sorts before `time_ms`: its fault wins although time_ms is declared first.
    EXPECT_EQ(error_of<AddMarkerRequest>(R"({"time_ms": "x", "label": 3})"),
              "invalid type: integer `3`, expected a string");
    // A present bad field is reported before an absent required one.
    EXPECT_EQ(error_of<AddMarkerRequest>(R"({"color": 7})"), "invalid type: integer `7`, expected a string");
    // Absent required fields in declared order.
    EXPECT_EQ(error_of<AddMarkerRequest>(R"({"kind": "Cue"})"), "missing field `time_ms`");
    // With `time_ms` present, the next required field in declared order is reported.
    EXPECT_EQ(error_of<AddMarkerRequest>(R"({"time_ms": 5})"), "missing field `label`");
}

TEST(RequestTypes, RepeatedKeyTakesItsLastValue) {
    // The first value, 1, would be refused as a string. Success shows that it is dropped before
    // types are checked.
    auto r = read<StartEffectRequest>(R"({"effect_id": 1, "effect_id": "feuer"})");
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->effect_id, "feuer");
}

TEST(RequestTypes, WholeRecordWithOptionalFields) {
    // `value_json` is a string that itself holds JSON. Reading removes one level of escaping and
    // leaves the inner text unparsed.
    auto r = read<AddKeyframeRequest>(
        R"({"segment_id": "s", "parameter_id": "p", "time_ms": "250", "value_json": "{\"Float\": 2.5}", "easing": "EaseIn"})");
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->segment_id, "s");
    EXPECT_EQ(r->parameter_id, "p");
    EXPECT_EQ(r->time_ms, 250u);
    EXPECT_EQ(r->value_json, R"({"Float": 2.5})");
    EXPECT_EQ(r->easing, "EaseIn");
    auto ids = read<UpdateTrackRequest>(R"({"track_id": "t", "target_fixture_ids": ["a", "b"], "mute": false})");
    ASSERT_TRUE(ids.ok());
    EXPECT_EQ(ids->target_fixture_ids, (IdList{"a", "b"}));
    // false is a value and differs from absent: `mute` holds false, while `solo`, which was not
    // sent, stays empty.
    EXPECT_EQ(ids->mute, false);
    EXPECT_FALSE(ids->solo.has_value());
}

}  // namespace
}  // namespace glowmere::mcp
