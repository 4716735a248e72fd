#pragma once

// JSON form of the LED layout and its canvas.

#include <string>
#include <string_view>

#include "json/record.hpp"
#include "json/error.hpp"
#include "json/value.hpp"
#include "json/writer.hpp"
#include "project/led_layout.hpp"

namespace glowmere::project {

// The field tables the readers read with (and docs/records.md prints).
const json::RecordTable<FixturePosition>& record_table(json::TypeTag<FixturePosition>);
const json::RecordTable<CanvasPlatzierung>& record_table(json::TypeTag<CanvasPlatzierung>);
const json::RecordTable<CanvasConfig>& record_table(json::TypeTag<CanvasConfig>);
const json::RecordTable<LedLayout>& record_table(json::TypeTag<LedLayout>);

json::Status read_value(const json::Value& v, FixturePosition& out);
json::Status read_value(const json::Value& v, CanvasPlatzierung& out);
json::Status read_value(const json::Value& v, CanvasConfig& out);
json::Status read_value(const json::Value& v, LedLayout& out);

util::Result<LedLayout> deserialize_led_layout(std::string_view text);  // error with its position

void write_value(json::Writer& w, const FixturePosition& position);
void write_value(json::Writer& w, const CanvasPlatzierung& placement);
void write_value(json::Writer& w, const CanvasConfig& canvas);
void write_value(json::Writer& w, const LedLayout& layout);

// The canvas in the compact layout (the answer of get_canvas_config).
std::string serialize_canvas_config_compact(const CanvasConfig& canvas);

}  // namespace glowmere::project
