/*
 * Takes JSON text along two routes: parsed into a value tree that is written back unchanged in
 * compact form, and read straight into a struct through a field list. read_text finds the
 * read_value overloads through the namespace of their argument types, so each has to stay in demo
 * beside its type.
 */
#include <gtest/gtest.h>
#include "json/reader.hpp"
#include "json/writer.hpp"
#include "json/record.hpp"
TEST(JsonSmoke, Parses) {
    auto v = glowmere::json::parse("{\"a\": [1, 2.5, \"x\"]}");
    ASSERT_TRUE(v.ok());
    EXPECT_EQ(glowmere::json::to_text(*v, glowmere::json::Layout::Compact), "{\"a\":[1,2.5,\"x\"]}");
}
namespace demo {
using namespace glowmere;
enum class Kind { A, B };
struct Rec { std::string name; std::uint16_t port = 6454; std::optional<std::string> note; std::vector<Kind> kinds; std::uint64_t big = 0; };
json::Status read_value(const json::Value& v, Kind& out) {
    static constexpr std::string_view kNames[] = {"A", "B"};
    return json::read_enum(v, out, kNames);
}
json::Status read_value(const json::Value& v, Rec& out) {
    return json::read_record(v, "Rec", out, {
        json::field("name", &Rec::name).also("nom"),
        json::field("port", &Rec::port, json::Presence::Default),
        json::field("note", &Rec::note, json::Presence::Optional),
        json::field("kinds", &Rec::kinds, json::Presence::Default),
        json::field("big", &Rec::big, json::Presence::Default, json::read_usize),
    });
}
}  // namespace demo
TEST(JsonSmoke, Record) {
    auto r = glowmere::json::read_text<demo::Rec>("{\"nom\":\"x\",\"kinds\":[\"B\"]}");
    ASSERT_TRUE(r.ok()) << r.error().to_string();
    EXPECT_EQ(r->name, "x");
    EXPECT_EQ(r->port, 6454);
    auto bad = glowmere::json::read_text<demo::Rec>("{\"name\":\"x\",\n\"nom\":\"y\"}");
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error().to_string(), "duplicate field `name` at line 2 column 5");
}
