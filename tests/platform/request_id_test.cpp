/*
 * Checks that a request's id can be pulled out of a line that does not parse as a whole, so that
 * an error can still name its request. The id comes back as compact JSON text, and nothing comes
 * back when it is missing, cut off or unreadable.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/request_id.hpp"

namespace gp = glowmere::platform;

TEST(RequestId, TheIdIsFoundWhenItReadsWholeEvenIfAnotherMemberDoesNot) {
    // 1e400 is well-formed but too large for a double, which makes the member holding it
    // unreadable. Strings keep their quotes in the result, and blanks between tokens are dropped.
    const struct {
        std::string line;
        std::optional<std::string> id;
    } cases[] = {
        {R"({"id":7,"cmd":"greet","args":{"name":1e400}})", "7"},
        {R"({"cmd":"greet","args":{"n":[1,{"a":"}"}]},"id":"abc"})", "\"abc\""},
        {R"({ "id" : {"k":["x", 2]} , "cmd":)", R"({"k":["x",2]})"},
        {R"({"\u0069d":3,"cmd":"x")", "3"},               // an escaped spelling of the key
        {R"({"idx":1,"id":2,"id":3,"bad":})", "2"},       // the first id counts
        {R"({"id":1e400,"cmd":"greet"})", std::nullopt},  // the id itself is unreadable
        {R"({"cmd":"greet","args":1e400,"id":4})", "4"},
        {R"({"cmd":"greet","args":{"a":1e400}})", std::nullopt},
        {R"({"id":12)", std::nullopt},  // cut: maybe 123
        {R"({"id":"cut)", std::nullopt},
        {R"({"id":tru})", std::nullopt},
        {R"([{"id":1}])", std::nullopt},
        {R"({"x":{"id":1}})", std::nullopt},  // only the top level counts
        {"", std::nullopt},
        {"{}", std::nullopt},
        {R"({"id":null,"cmd":})", "null"},
    };
    for (const auto& c : cases) EXPECT_EQ(gp::salvage_request_id(c.line), c.id) << c.line;
}

TEST(RequestId, DeepNestingBeforeTheIdEndsTheSearchWithoutRecursingWithoutEnd) {
    // 100000 open brackets would exhaust the stack of an unbounded recursive parser; 100 closed
    // levels must still be passed over.
    const std::string deep = "{\"a\":" + std::string(100000, '[') + ",\"id\":1}";
    EXPECT_EQ(gp::salvage_request_id(deep), std::nullopt);
    const std::string fine = "{\"a\":" + std::string(100, '[') + std::string(100, ']') + ",\"id\":1,\"b\":}";
    EXPECT_EQ(gp::salvage_request_id(fine), "1");
}
