// The compact form of parsed documents: what a tree of tiny values costs, and
// that parts of a tree keep what the text said when they are copied out.

#include <gtest/gtest.h>
#include <malloc.h>

#include <string>

#include "json/reader.hpp"
#include "json/writer.hpp"
#include "support/sanitizer_memory.hpp"

namespace json = glowmere::json;

namespace {

constexpr bool kSanitized = glowmere::testing::kSanitizedBuild;

// Bytes the heap hands out right now (small blocks and mapped ones).
std::size_t heap_in_use() {
    const struct mallinfo2 info = ::mallinfo2();
    return info.uordblks + info.hblkhd;
}

// `[u,u,...,u]` of about `size` bytes (the last unit without its comma).
std::string array_of(const std::string& unit, std::size_t size) {
    std::string text = "[";
    while (text.size() + unit.size() + 2 < size) text += unit + ",";
    text += unit + "]";
    return text;
}

// `{u,u,...,u}` of about `size` bytes, `u` a member.
std::string object_of(const std::string& member, std::size_t size) {
    std::string text = array_of(member, size);
    text.front() = '{';
    text.back() = '}';
    return text;
}

}  // namespace

TEST(JsonDocument, ATreeOfTinyValuesHoldsAtMostSixteenBytesPerByteOfText) {
    if (kSanitized) GTEST_SKIP() << "the sanitizers' allocators keep their own books";
    const std::size_t size = 1 << 20;
    const struct {
        const char* name;
        std::string text;
    } shapes[] = {
        {"integers", array_of("0", size)},      {"empty strings", array_of("\"\"", size)},
        {"empty arrays", array_of("[]", size)}, {"empty objects", array_of("{}", size)},
        {"literals", array_of("null", size)},   {"escaped strings", array_of("\"\\n\"", size)},
        {"members", object_of("\"\":0", size)}, {"lines", array_of("\n0", size)},
    };
    for (const auto& s : shapes) {
        const std::size_t before = heap_in_use();
        auto tree = json::parse(s.text);
        ASSERT_TRUE(tree.ok()) << s.name << ": " << tree.error().to_string();
        const std::size_t held = heap_in_use() - before;
        // The copy of the text and the arena, nothing per value beyond its node.
        EXPECT_LE(held, 16 * s.text.size()) << s.name << ": " << held << " bytes for " << s.text.size();
        EXPECT_GT(held, s.text.size()) << s.name;  // the copy of the text at least
    }
}

TEST(JsonDocument, PartsCopiedOutKeepTextPositionsAndNumberTextsAfterTheRootIsGone) {
    json::Value list;
    json::Value name;
    {
        auto tree = json::parse("{\n  \"name\": \"a\\tb\",\n  \"list\": [1.50, -0, 18446744073709551615]\n}");
        ASSERT_TRUE(tree.ok());
        name = tree->members()[0].value;
        list = *tree->find("list");
    }
    EXPECT_EQ(name.as_string(), "a\tb");
    EXPECT_EQ(name.begin(), (json::Position{2, 11}));
    EXPECT_EQ(name.end(), (json::Position{2, 16}));
    ASSERT_EQ(list.items().size(), 3u);
    EXPECT_EQ(list.items()[0].number_text(), "1.50");
    EXPECT_TRUE(list.items()[0].is_float());
    EXPECT_EQ(list.items()[1].number_text(), "-0");
    EXPECT_EQ(*list.items()[1].as_u64(), 0u);
    EXPECT_EQ(*list.items()[2].as_u64(), 18446744073709551615u);
    EXPECT_EQ(list.items()[2].end(), (json::Position{3, 41}));
    const json::Value element = list.items()[2];  // a copy of a node inside a copy
    EXPECT_EQ(element.begin(), (json::Position{3, 22}));
}

TEST(JsonDocument, ChangingAParsedValueTurnsItIntoABuiltOneAndLeavesOtherCopiesAlone) {
    auto tree = json::parse(R"({"b":[1,2],"a":"x"})");
    ASSERT_TRUE(tree.ok());
    json::Value changed = *tree;
    changed.set("c", json::Value::boolean(true));
    json::Value list = *tree->find("b");
    list.push_back(json::Value::integer(3));
    EXPECT_EQ(json::to_text(*tree, json::Layout::Compact), R"({"a":"x","b":[1,2]})");
    EXPECT_EQ(json::to_text(changed, json::Layout::Compact), R"({"a":"x","b":[1,2],"c":true})");
    EXPECT_EQ(json::to_text(list, json::Layout::Compact), "[1,2,3]");
    EXPECT_EQ(changed.begin(), (json::Position{}));                         // built in memory now
    EXPECT_EQ(changed.members()[0].value.begin(), (json::Position{1, 6}));  // its members still parsed
}

TEST(JsonDocument, ParsedAndBuiltTreesCompareByContent) {
    json::Value built = json::Value::object();
    built.set("k", json::Value::array({json::Value::string("v"), json::Value::floating(0.5), json::Value::null()}));
    auto parsed = json::parse(R"({"k":["v",0.5,null]})");
    ASSERT_TRUE(parsed.ok());
    EXPECT_EQ(*parsed, built);
    auto other = json::parse(R"({"k":["v",0.5,false]})");
    EXPECT_FALSE(*other == built);
}
