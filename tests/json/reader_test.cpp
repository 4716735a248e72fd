/*
 * Pins what the JSON reader accepts, what it builds, and the exact message and position it gives
 * when it refuses. Each test parses a literal text and looks at the result: either the error
 * rendered as one string, or the tree through its kinds, numbers, decoded strings, members and
 * positions. The expected columns are counted by hand from the literals, so editing a text usually
 * means recounting its column.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "json/reader.hpp"

namespace json = glowmere::json;

namespace {

struct ErrorCase {
    std::string text;
    std::string expected;  // "<message> at line L column C"
};

// Builds lists inside one another, with the innermost one empty: nested(2) is "[[]]".
std::string nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

}  // namespace

TEST(JsonReader, RefusesWithMessageAndPosition) {
    // Lines and columns count from 1. A fault on a character is reported at that character: in
    // {"a" 1} the key fills columns 2 to 4 and the blank column 5, so the missing colon is noticed
    // at column 6. When the text ends too early, the position is that of the last character read,
    // which gives column 0 for an empty text. In the last row the object is level 1 and its prefix
    // is 5 characters long, so the 128th bracket is level 129 and stands at column 133.
    const ErrorCase cases[] = {
        {"", "EOF while parsing a value at line 1 column 0"},
        {"  \n  ", "EOF while parsing a value at line 2 column 2"},
        {"[1,2", "EOF while parsing a list at line 1 column 4"},
        {"[", "EOF while parsing a list at line 1 column 1"},
        {"[1,", "EOF while parsing a value at line 1 column 3"},
        {"{\"a\":1", "EOF while parsing an object at line 1 column 6"},
        {"{\"a\"", "EOF while parsing an object at line 1 column 4"},
        {"{\"a\":", "EOF while parsing a value at line 1 column 5"},
        {"\"abc", "EOF while parsing a string at line 1 column 4"},
        {"\"ab\\", "EOF while parsing a string at line 1 column 4"},
        {"[1 2]", "expected `,` or `]` at line 1 column 4"},
        {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
        {"{\"a\" 1}", "expected `:` at line 1 column 6"},
        {"{1:2}", "key must be a string at line 1 column 2"},
        {"{\"a\":1,,}", "key must be a string at line 1 column 8"},
        {"[1,]", "trailing comma at line 1 column 4"},
        {"{\"a\":1, }", "trailing comma at line 1 column 9"},
        {"[x]", "expected value at line 1 column 2"},
        {"]", "expected value at line 1 column 1"},
        {"tru", "EOF while parsing a value at line 1 column 3"},
        {"trux", "expected ident at line 1 column 4"},
        {"nul", "EOF while parsing a value at line 1 column 3"},
        {"True", "expected value at line 1 column 1"},
        {"01", "invalid number at line 1 column 2"},
        {"-a", "invalid number at line 1 column 2"},
        {"-", "EOF while parsing a value at line 1 column 1"},
        {"1.", "EOF while parsing a value at line 1 column 2"},
        {"1.e5", "invalid number at line 1 column 3"},
        {"1e+", "EOF while parsing a value at line 1 column 3"},
        {"[1e]", "invalid number at line 1 column 4"},
        {"+1", "expected value at line 1 column 1"},
        {".5", "expected value at line 1 column 1"},
        {"1e400", "number out of range at line 1 column 5"},
        {"\"a\\x\"", "invalid escape at line 1 column 4"},
        {"\"\\u12G4\"", "invalid escape at line 1 column 6"},
        {"\"a\tb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
        {"\"a\nb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
        {"\"\\ud800\"", "unexpected end of hex escape at line 1 column 8"},
        {"\"\\ud800\\n\"", "unexpected end of hex escape at line 1 column 9"},
        {"\"\\ud800\\u0041\"", "lone leading surrogate in hex escape at line 1 column 13"},
        {"\"\\udc00\"", "lone leading surrogate in hex escape at line 1 column 7"},
        {"\"\xff\"", "invalid unicode code point at line 1 column 2"},
        {"\"\xc0\xaf\"", "invalid unicode code point at line 1 column 2"},      // overlong '/'
        {"\"\xed\xa0\x80\"", "invalid unicode code point at line 1 column 2"},  // encoded surrogate
        {"\"\xe2\x82\"", "invalid unicode code point at line 1 column 2"},      // cut sequence
        // Trailing text after the one value.
        {"{} x", "trailing characters at line 1 column 4"},
        {"1 2", "trailing characters at line 1 column 3"},
        {"{}\n\n  }", "trailing characters at line 3 column 3"},
        {"{}{}", "trailing characters at line 1 column 3"},
        // Only blank, tab, LF and CR are whitespace.
        {"\f1", "expected value at line 1 column 1"},
        {"[1,\xc2\xa0"
         "2]",
         "expected value at line 1 column 4"},
        {"1\v", "trailing characters at line 1 column 2"},
        // CR does not start a line; LF does.
        {"\r\r[", "EOF while parsing a list at line 1 column 3"},
        {"{\n  \"a\": tru\n}", "expected ident at line 2 column 11"},
        {"[\r\n 1,\r\n x]", "expected value at line 3 column 2"},
        // 129 nested brackets: the 129th is refused.
        {nested(129), "recursion limit exceeded at line 1 column 129"},
        {"{\"a\":" + std::string(128, '[') + "]", "recursion limit exceeded at line 1 column 133"},
    };
    for (const auto& c : cases) {
        auto v = json::parse(c.text);
        // Must stop the test here, since error() is read next and an accepted text has none.
        ASSERT_FALSE(v.ok()) << "accepted: " << c.text;
        EXPECT_EQ(v.error().to_string(), c.expected) << "text: " << c.text;
    }
}

TEST(JsonReader, AcceptsNestingUpTo128Levels) {
    EXPECT_TRUE(json::parse(nested(128)).ok());
    std::string objects;
    // 127 objects around the innermost {} make exactly 128 levels, so the limit is shared by
    // objects and lists.
    for (int i = 0; i < 127; ++i) objects += "{\"a\":";
    objects += "{}" + std::string(127, '}');
    EXPECT_TRUE(json::parse(objects).ok());
    // Depth counts open brackets, not how many were seen in total.
    std::string wide = "[";
    // Each round climbs from level 1 to 101 and back again. Some 30,000 brackets are opened in
    // total, yet the depth stays under 128; a counter that was not lowered on closing would fail
    // in the second round.
    for (int i = 0; i < 300; ++i) wide += nested(100) + ",";
    // The closing 1 follows the comma left by the last round, which would otherwise be a trailing
    // comma.
    wide += "1]";
    EXPECT_TRUE(json::parse(wide).ok());
}

TEST(JsonReader, WhitespaceAroundAndBetweenTokens) {
    auto v = json::parse(" \t\r\n{ \"a\" :\t[ 1 ,\r\n2 ] }\n\n \t");
    ASSERT_TRUE(v.ok()) << v.error().to_string();
    ASSERT_TRUE(v->is_object());
    EXPECT_EQ(v->find("a")->items().size(), 2u);
}

TEST(JsonReader, NumbersKeepKindAndText) {
    struct NumberCase {
        const char* text;
        json::Kind kind;
        double value;
    };
    // The spelling decides the kind: a fraction or an exponent makes a Float even for a whole
    // value, so 1500 and 1500.0 differ in kind but not in value. Plain digits are an Integer while
    // they fit 64 bits, signed for negative numbers and unsigned for the others. One step beyond,
    // as with 18446744073709551616, the number becomes a Float and may lose digits, but
    // number_text() still returns the original spelling.
    const NumberCase cases[] = {
        {"0", json::Kind::Integer, 0},
        {"-0", json::Kind::Integer, 0},
        {"1500", json::Kind::Integer, 1500},
        {"1500.0", json::Kind::Float, 1500},
        {"1e3", json::Kind::Float, 1000},
        {"1E3", json::Kind::Float, 1000},
        {"-2.5e-3", json::Kind::Float, -0.0025},
        {"-0.0", json::Kind::Float, -0.0},
        {"1e-400", json::Kind::Float, 0.0},  // below the smallest double: zero
        {"18446744073709551616", json::Kind::Float, 18446744073709551616.0},
        {"-9223372036854775809", json::Kind::Float, -9223372036854775808.0},
    };
    for (const auto& c : cases) {
        auto v = json::parse(c.text);
        ASSERT_TRUE(v.ok()) << c.text;
        EXPECT_EQ(v->kind(), c.kind) << c.text;
        EXPECT_EQ(v->as_f64(), c.value) << c.text;
        EXPECT_EQ(v->number_text(), c.text);
    }
    // The table cannot check the sign of zero, because -0.0 == 0.0 holds.
    auto neg_zero = json::parse("-0.0");
    EXPECT_TRUE(std::signbit(neg_zero->as_f64()));

    // An integer above the signed range is still an Integer; only as_i64() comes back empty. The
    // same holds the other way round for negative numbers and as_u64().
    auto u64_max = json::parse("18446744073709551615");
    ASSERT_TRUE(u64_max->is_integer());
    EXPECT_EQ(u64_max->as_u64(), 18446744073709551615ull);
    EXPECT_FALSE(u64_max->as_i64().has_value());

    auto i64_min = json::parse("-9223372036854775808");
    ASSERT_TRUE(i64_min->is_integer());
    EXPECT_EQ(i64_min->as_i64(), INT64_MIN);
    EXPECT_FALSE(i64_min->as_u64().has_value());

    auto i64_max = json::parse("9223372036854775807");
    EXPECT_EQ(i64_max->as_i64(), INT64_MAX);
    EXPECT_EQ(i64_max->as_u64(), 9223372036854775807ull);
}

TEST(JsonReader, StringsDecodeEscapesAndKeepUtf8) {
    auto v = json::parse(R"(["\"\\\/\b\f\n\r\t", "\u00e9\u20AC\ud83d\ude00", "Grüße €"])");
    ASSERT_TRUE(v.ok()) << v.error().to_string();
    EXPECT_EQ(v->items()[0].as_string(), "\"\\/\b\f\n\r\t");
    // The surrogate pair d83d de00 joins to 0x10000 + (0x3d << 10) + 0x200 = U+1F600, which is one
    // four-byte sequence, f0 9f 98 80, and not two three-byte ones.
    EXPECT_EQ(v->items()[1].as_string(), "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80");
    EXPECT_EQ(v->items()[2].as_string(), "Grüße €");
    auto nul = json::parse(R"("a\u0000b")");
    // The decoded string holds a real NUL, so the expected one needs its length spelled out.
    EXPECT_EQ(nul->as_string(), std::string("a\0b", 3));
}

TEST(JsonReader, ObjectsKeepMemberOrderAndDuplicates) {
    auto v = json::parse(R"({"b":1,"a":2,"b":3})");
    ASSERT_TRUE(v.ok());
    const auto& m = v->members();
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[0].key, "b");
    EXPECT_EQ(m[1].key, "a");
    EXPECT_EQ(m[2].key, "b");
    EXPECT_EQ(*m[2].value.as_u64(), 3u);
    EXPECT_EQ(*v->find("b")->as_u64(), 1u);  // find gives the first
}

TEST(JsonReader, ValuesKnowWhereTheyStartAndEnd) {
    // line 1: {
    // line 2:   "name": "abc",
    // line 3:   "list": [1, 2.5]
    // line 4: }
    auto v = json::parse("{\n  \"name\": \"abc\",\n  \"list\": [1, 2.5]\n}");
    ASSERT_TRUE(v.ok());
    EXPECT_EQ(v->begin(), (json::Position{1, 1}));
    EXPECT_EQ(v->end(), (json::Position{4, 1}));
    const auto& name = v->members()[0];
    EXPECT_EQ(name.key_end(), (json::Position{2, 8}));
    EXPECT_EQ(name.value.begin(), (json::Position{2, 11}));
    EXPECT_EQ(name.value.end(), (json::Position{2, 15}));
    const auto& list = v->members()[1].value;
    EXPECT_EQ(list.begin(), (json::Position{3, 11}));
    EXPECT_EQ(list.end(), (json::Position{3, 18}));
    EXPECT_EQ(list.items()[1].begin(), (json::Position{3, 15}));
    EXPECT_EQ(list.items()[1].end(), (json::Position{3, 17}));
}
