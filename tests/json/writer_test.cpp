/*
 * Pins down the exact text the JSON writer produces, by two paths. Writer appends to a string in
 * the order of the calls, while to_text walks a value tree whose keys come out sorted by byte and
 * without repeats. Larger outputs are compared with fixture files, small ones with literals, and
 * the last test parses written text again to show that nothing is lost on the way round.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "json/reader.hpp"
#include "json/writer.hpp"

namespace json = glowmere::json;

namespace {

// Binary mode keeps line endings as they are on disk, since the result is compared byte for byte.
// A file that can't be opened marks the test as failed with its name, but the test goes on with
// empty text.
std::string fixture(const std::string& name) {
    std::ifstream in(std::string(GLOWMERE_FIXTURES_DIR) + "/json/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A record written key by key in declared order, through the typed helpers.
std::string write_record(json::Layout layout) {
    std::string out;
    json::Writer w(out, layout);
    w.begin_object();
    w.member("id", "dev-1");
    w.member("name", std::string("Bühne \"Links\"\\ 1/2"));
    w.member("port", std::uint16_t{6454});
    w.member("offset", std::int64_t{-42});
    w.member("bpm", 120.0);
    w.member("big", 1e21);
    w.member("neg_zero", -0.0);
    // JSON has no spelling for NaN, so the fixture files settle what stands here.
    w.member("nan", std::numeric_limits<double>::quiet_NaN());
    // The same number as float and as double: widened to double, 0.1f is about 0.10000000149, so
    // the pair shows whether digits are chosen for the type that was passed in.
    w.member("gain", 0.1f);
    w.member("widened", static_cast<double>(0.1f));
    w.member("note", std::optional<std::string>{});
    w.member("control", std::string("tab\there\nline\x01\x1f\b\f\r"));
    w.member("color_order", std::vector<int>{0, 1, 2});
    w.member("tags", std::vector<std::string>{});
    // key() leaves the writer waiting for a value, and the container opened next becomes that
    // value. Each begin needs its own end before the next member of the outer object.
    w.key("extra").begin_object().end_object();
    w.key("status").begin_object().member("Error", "kaputt").end_object();
    w.key("nested").begin_array();
    w.begin_object().member("a", true).end_object();
    w.begin_array().end_array();
    w.null();
    w.end_array();
    w.end_object();
    return out;
}

// In byte order the top-level keys are 10, 9, B, _, a, b, z, é: "10" precedes "9" because '1' is
// less than '9', and é comes last because its first UTF-8 byte is 0xC3.
const char* kUnsortedDocument =
    R"({"z":1,"a":{"y":[3,{"k":1,"c":2}],"b":1.5},"B":null,"é":"ü","_":-0.0,"10":true,"9":1e21,"b":120.0})";

}  // namespace

TEST(JsonWriter, RecordInDeclaredOrder) {
    EXPECT_EQ(write_record(json::Layout::Indented), fixture("record_indented.json"));
    EXPECT_EQ(write_record(json::Layout::Compact), fixture("record_compact.json"));
}

TEST(JsonWriter, ValueTreeWithKeysInByteOrder) {
    auto parsed = json::parse(kUnsortedDocument);
    ASSERT_TRUE(parsed.ok());
    EXPECT_EQ(json::to_text(*parsed, json::Layout::Indented), fixture("value_sorted_indented.json"));
    EXPECT_EQ(json::to_text(*parsed, json::Layout::Compact), fixture("value_sorted_compact.json"));

    // The same tree built in memory, members set in any order.
    auto inner = json::Value::object();
    auto list = json::Value::array();
    list.push_back(json::Value::integer(3));
    auto kc = json::Value::object();
    kc.set("k", json::Value::integer(1));
    kc.set("c", json::Value::integer(2));
    list.push_back(kc);
    inner.set("y", list);
    inner.set("b", json::Value::floating(1.5));
    auto built = json::Value::object();
    built.set("z", json::Value::unsigned_integer(1));
    built.set("b", json::Value::floating(120));
    built.set("a", inner);
    built.set("_", json::Value::floating(-0.0));
    built.set("é", json::Value::string("ü"));
    built.set("B", json::Value::null());
    built.set("9", json::Value::floating(1e21));
    built.set("10", json::Value::boolean(true));
    // Matching the same file as the parsed text shows that neither the order of the set calls nor
    // the source of the tree affects the output.
    EXPECT_EQ(json::to_text(built, json::Layout::Compact), fixture("value_sorted_compact.json"));
}

TEST(JsonWriter, RepeatedKeysAreWrittenOnceWithTheLaterValue) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {R"({"b":1,"a":2,"b":3})", R"({"a":2,"b":3})"},
        {R"({"Float":1,"Float":2})", R"({"Float":2})"},
        {R"({"id":"x","id":"y","id":"z"})", R"({"id":"z"})"},
        // Nested objects are reduced too; arrays keep every element.
        {R"([{"k":[1,{"k":1,"k":2}],"k":null}])", R"([{"k":null}])"},
        {R"({"a":{"k":1,"k":{"x":1,"x":2}},"b":[{"c":1,"c":2},{"c":3}]})",
         R"({"a":{"k":{"x":2}},"b":[{"c":2},{"c":3}]})"},
        {R"({"":1,"":2})", R"({"":2})"},
    };
    // The last value wins at each level. In the fourth case the array under the first "k" is
    // dropped whole, inner duplicates included, because the later "k" is null.
    for (const auto& c : cases) {
        auto parsed = json::parse(c.in);
        ASSERT_TRUE(parsed.ok()) << c.in;
        EXPECT_EQ(json::to_text(*parsed, json::Layout::Compact), c.out) << c.in;
    }
    auto parsed = json::parse(R"({"b":1,"a":2,"b":3})");
    ASSERT_TRUE(parsed.ok());
    EXPECT_EQ(json::to_text(*parsed, json::Layout::Indented), "{\n  \"a\": 2,\n  \"b\": 3\n}");
}

TEST(JsonWriter, NestedWriterContinuesAtItsDepth) {
    // An indented value written as a member of a document two levels deep.
    std::string out = "{\n  \"list\": [\n    ";
    // Starting at depth 2, the brace goes where the text stops, members are indented by 3 * 2 = 6
    // spaces and the closing brace by 2 * 2 = 4. The text already in the string is left alone.
    json::Writer w(out, json::Layout::Indented, 2);
    w.begin_object().member("id", "s").key("tracks").begin_array().end_array().end_object();
    EXPECT_EQ(out, "{\n  \"list\": [\n    {\n      \"id\": \"s\",\n      \"tracks\": []\n    }");
}

TEST(JsonWriter, EscapesOnlyQuoteBackslashAndControls) {
    struct Case {
        std::string in;
        std::string out;
    };
    // The last input gives its length of 6 because it starts with a zero byte, where a plain C
    // string would end. Its final byte 0x7f stays unescaped, unlike the control bytes below 0x20.
    const Case cases[] = {
        {"plain", "\"plain\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {"/ é € \xf0\x9f\x98\x80", "\"/ é € \xf0\x9f\x98\x80\""},
        {"\b\f\n\r\t", "\"\\b\\f\\n\\r\\t\""},
        {std::string("\0\x07\x0b\x1b\x1f\x7f", 6), "\"\\u0000\\u0007\\u000b\\u001b\\u001f\x7f\""},
    };
    for (const auto& c : cases) {
        // append_quoted adds to the end of its target, so each case needs a fresh string.
        std::string out;
        json::append_quoted(out, c.in);
        EXPECT_EQ(out, c.out);
    }
}

TEST(JsonWriter, WrittenTextsReadBackEqual) {
    auto parsed = json::parse(fixture("record_indented.json"));
    ASSERT_TRUE(parsed.ok()) << parsed.error().to_string();
    for (auto layout : {json::Layout::Compact, json::Layout::Indented}) {
        auto again = json::parse(json::to_text(*parsed, layout));
        ASSERT_TRUE(again.ok());
        // Member order differs (sorted), so compare through the sorted text.
        EXPECT_EQ(json::to_text(*again, json::Layout::Compact), json::to_text(*parsed, json::Layout::Compact));
    }
    // Empty containers stay on one line even when indented.
    EXPECT_EQ(json::to_text(json::Value::array(), json::Layout::Indented), "[]");
    EXPECT_EQ(json::to_text(json::Value::object(), json::Layout::Indented), "{}");
    EXPECT_EQ(json::to_json_text(std::vector<std::vector<int>>{{}, {1}}, json::Layout::Indented),
              "[\n  [],\n  [\n    1\n  ]\n]");
    EXPECT_EQ(
        json::to_json_text(std::map<std::string, std::optional<double>>{{"b", 2.0}, {"a", {}}}, json::Layout::Compact),
        R"({"a":null,"b":2.0})");
}
