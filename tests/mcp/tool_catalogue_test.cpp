/*
 * Checks the catalogue of 36 MCP tools and the input schemas it hands out. The published list is
 * compared with a golden file, and the route table is checked for order, naming and lookup.
 * Schemas are compared both as text and by pointer, because tools without arguments must share one
 * object and each request type must have its schema made once. The last tests follow a schema from
 * generation, where it still has a title, through the check that demands an object at the root and
 * strips the descriptive fields.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "json/reader.hpp"
#include "json/writer.hpp"
#include "mcp/request_schema.hpp"
#include "mcp/request_types.hpp"
#include "mcp/tool_catalogue.hpp"

namespace glowmere::mcp {
namespace {

std::string read_fixture(const std::string& name) {
    // Binary mode keeps line endings as they are. A file that cannot be opened gives an empty
    // string, which is not valid JSON, so the caller's assertion on the parse result reports it.
    std::ifstream in(std::string(GLOWMERE_FIXTURES_DIR) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(ToolCatalogue, ListMatchesTheGoldenFile) {
    auto golden = json::parse(read_fixture("mcp/tools_list.json"));
    ASSERT_TRUE(golden.ok()) << golden.error().to_string();
    auto listed = json::parse(tools_list_json());
    ASSERT_TRUE(listed.ok()) << listed.error().to_string();
    // Both sizes are asserted before the loop, which indexes the two lists side by side.
    ASSERT_EQ(listed->items().size(), 36u);
    ASSERT_EQ(golden->items().size(), 36u);
    for (std::size_t i = 0; i < 36; ++i) {
        const auto& name = golden->items()[i].find("name")->as_string();
        // Both sides are parsed and written again in one layout, so the whitespace of the golden
        // file does not count.
        EXPECT_EQ(json::to_text(listed->items()[i], json::Layout::Indented),
                  json::to_text(golden->items()[i], json::Layout::Indented))
            << name;
        // Records carry exactly these keys, in this order.
        const auto& members = listed->items()[i].members();
        ASSERT_EQ(members.size(), 3u);
        EXPECT_EQ(members[0].key, "name");
        EXPECT_EQ(members[1].key, "description");
        EXPECT_EQ(members[2].key, "inputSchema");
    }
}

TEST(ToolCatalogue, AddMarkerSchemaByteExact) {
    // The properties are in alphabetical order, while "required" has time_ms before label.
    // Optional fields allow null, default to null and are missing from "required".
    const std::string expected =
        R"({"$schema":"https://json-schema.org/draft/2020-12/schema","properties":{)"
        R"("color":{"default":null,"description":"Hex color. Default: \"#f59e0b\".","type":["string","null"]},)"
        R"("kind":{"default":null,"description":"Marker kind: \"Cue\", \"Section\", \"LoopStart\", \"LoopEnd\". Default: \"Cue\".","type":["string","null"]},)"
        R"("label":{"description":"Marker label.","type":"string"},)"
        R"("time_ms":{"description":"Time in milliseconds on the timeline.","format":"uint64","minimum":0,"type":"integer"}},)"
        R"("required":["time_ms","label"],"type":"object"})";
    const ToolRoute* route = find_tool("add_marker");
    ASSERT_NE(route, nullptr);
    EXPECT_EQ(json::to_text(*route->input_schema, json::Layout::Compact), expected);
}

TEST(ToolCatalogue, RegistrationOrderAndNames) {
    const auto& routes = tool_routes();
    ASSERT_EQ(routes.size(), 36u);
    EXPECT_EQ(routes.front().name, "list_effects");
    EXPECT_EQ(routes[15].name, "create_sequence");
    EXPECT_EQ(routes.back().name, "apply_device_config");
    std::set<std::string_view> names;
    for (const auto& r : routes) {
        names.insert(r.name);
        // The limits fit the names exactly: add_track has 9 characters and
        // set_segment_static_parameter has 28. A shorter or longer new name needs them changed.
        EXPECT_GE(r.name.size(), 9u);
        EXPECT_LE(r.name.size(), 28u);
        EXPECT_EQ(r.name.find_first_not_of("abcdefghijklmnopqrstuvwxyz_"), std::string_view::npos) << r.name;
    }
    // The set drops repeated names, so 36 entries mean that no two tools share one.
    EXPECT_EQ(names.size(), 36u);
    EXPECT_EQ(find_tool("no_such_tool"), nullptr);
    EXPECT_EQ(find_tool("Add_Marker"), nullptr);
}

TEST(ToolCatalogue, ToolsWithoutArgumentsShareOneEmptySchema) {
    const char* bare[] = {"list_effects", "get_script_guide",   "play_sequence", "pause_sequence",     "stop_sequence",
                          "get_sequence", "get_playback_state", "list_devices",  "apply_device_config"};
    for (const char* name : bare) {
        const ToolRoute* route = find_tool(name);
        ASSERT_NE(route, nullptr) << name;
        // Compares the pointers, so an equal but separate schema would fail.
        EXPECT_EQ(route->input_schema.get(), empty_input_schema().get()) << name;
    }
    EXPECT_EQ(json::to_text(*empty_input_schema(), json::Layout::Compact), R"({"properties":{},"type":"object"})");
}

TEST(ToolCatalogue, SchemasAreMadeOnce) {
    // The template and the route must give the same object, not two equal ones.
    EXPECT_EQ(input_schema<AddMarkerRequest>().get(), find_tool("add_marker")->input_schema.get());
    EXPECT_EQ(input_schema<StopEffectRequest>().get(), input_schema<StopEffectRequest>().get());
    // No required list when nothing is required.
    EXPECT_EQ(input_schema<StopEffectRequest>()->find("required"), nullptr);
}

TEST(RequestSchema, GeneratedSchemaCarriesItsTitleUntilChecked) {
    const auto generated = generate_schema("AddMarkerRequest", request_field_infos<AddMarkerRequest>());
    ASSERT_NE(generated.find("title"), nullptr);
    EXPECT_EQ(generated.find("title")->as_string(), "AddMarkerRequest");
    // The check returns a result of its own, and the title is gone from that one.
    auto checked = checked_input_schema(generated);
    ASSERT_TRUE(checked.ok());
    EXPECT_EQ(checked->find("title"), nullptr);
}

TEST(RequestSchema, RootTypeCheck) {
    const std::pair<std::string, std::string> cases[] = {
        {R"({"title": "X"})",
         "Schema is missing 'type' field. The MCP protocol requires inputSchema to have root type 'object'."},
        {R"({"type": "array"})",
         "The MCP protocol requires tool inputSchema to have root type 'object', but found 'array'."},
        {R"({"type": ["object"]})", R"(Schema 'type' field has unexpected format: ["object"]. Expected "object".)"},
        {R"([1])", "Schema serialization produced non-object value: expected JSON object but got [1]"},
    };
    for (const auto& [schema, error] : cases) {
        auto checked = checked_input_schema(*json::parse(schema));
        ASSERT_FALSE(checked.ok()) << schema;
        EXPECT_EQ(checked.error(), error);
    }
    auto ok = checked_input_schema(*json::parse(R"({"description": "d", "title": "T", "type": "object", "x": 1})"));
    ASSERT_TRUE(ok.ok());
    // The title and the description are dropped, while the unknown member x is kept.
    EXPECT_EQ(json::to_text(*ok, json::Layout::Compact), R"({"type":"object","x":1})");
}

}  // namespace
}  // namespace glowmere::mcp
