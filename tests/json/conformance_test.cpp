// Compares the reader's accept/refuse decisions with a second, independent
// parser on a corpus of documents and on every one-byte mutation of them.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "json/reader.hpp"

namespace json = glowmere::json;

namespace {

// accept() reports a syntax error as false instead of throwing, so refused documents need no
// exception handling here.
bool other_accepts(const std::string& text) { return nlohmann::json::accept(text); }

// The list is built once, on the first call, and the returned reference stays valid afterwards.
// Its valid and invalid groups are only a guide for the eye: the test checks that both parsers
// agree, not which way they decide.
const std::vector<std::string>& corpus() {
    static const std::vector<std::string> docs = {
        // valid
        "{}",
        "[]",
        "0",
        "-0",
        "1.5",
        "-1.5e-3",
        "1E+2",
        "\"\"",
        "true",
        "false",
        "null",
        " \t\r\n[1, 2 ,3]\n",
        R"({"a":{"b":[{"c":null}]}})",
        R"("\"\\\/\b\f\n\r\t\u0041\u00e9\ud83d\ude00")",
        "\"Grüße €\"",
        "18446744073709551615",
        "18446744073709551616",
        "-9223372036854775809",
        "123456789012345678901234567890",
        "0.000000000000000000001",
        "1e-400",
        R"({"a":1,"a":2})",
        R"([[[[[[[[[[]]]]]]]]]])",
        R"({"id":"dev-1","port":6454,"fixtures":[{"x":1.25,"y":-3,"tags":["a","b"]}],"status":{"Error":"x"}})",
        // invalid
        "",
        " ",
        "[",
        "]",
        "{",
        "}",
        "[1,]",
        "{\"a\":1,}",
        "[1 2]",
        "{\"a\" 1}",
        "{1:2}",
        "01",
        "-",
        "1.",
        ".5",
        "+1",
        "1e",
        "1e+",
        "tru",
        "nulll",
        "True",
        "'a'",
        "\"abc",
        "\"\\x\"",
        "\"\\u12\"",
        "\"a\tb\"",
        "\"\\ud800\"",
        "\"\\udc00\"",
        "\"\xff\"",
        "\"\xc0\xaf\"",
        "\"\xed\xa0\x80\"",
        "{}{}",
        "1 2",
        "\f1",
        "[1,\xc2\xa0 2]",
        "/* c */ 1",
        "[1] // c",
        "NaN",
        "Infinity",
        "-Infinity",
        "0x10",
        "[,1]",
        "{\"a\":}",
        "{:1}",
        "\"\\u00\"",
    };
    return docs;
}

}  // namespace

TEST(JsonConformance, SameDecisionsAsSecondParserOnCorpus) {
    for (const std::string& doc : corpus()) EXPECT_EQ(json::parse(doc).ok(), other_accepts(doc)) << "document: " << doc;
}

TEST(JsonConformance, SameDecisionsOnEveryOneByteMutation) {
    // NUL must stay out of this set: the two parsers decide differently on a NUL after the value,
    // so inserting one at the end of a seed would fail the comparison below.
    static const std::string kAlphabet = "{}[],:\"\\01-.eEatnul/ \n\r\t\x01\xff\xc3\xa9";
    const std::vector<std::string> seeds = {
        R"({"id":"dev-1","port":6454,"list":[1,-2.5e3,true,null],"s":"a\"\u00e9\n"})",
        R"([{"a":[]},{"b":{}},"x",0.5,-0,1E-2])",
        "{\n  \"k\": [\n    1,\n    2\n  ]\n}",
        R"("\ud83d\ude00 \/ \\")",
    };
    int checked = 0;
    for (const std::string& seed : seeds) {
        std::vector<std::string> variants;
        // The index runs one past the last byte so that insertion also happens at the very end.
        // Deletion and replacement need an existing byte, hence the two guards on i.
        for (std::size_t i = 0; i <= seed.size(); ++i) {
            if (i < seed.size()) variants.push_back(seed.substr(0, i) + seed.substr(i + 1));
            for (char c : kAlphabet) {
                variants.push_back(seed.substr(0, i) + c + seed.substr(i));
                if (i < seed.size()) {
                    std::string replaced = seed;
                    replaced[i] = c;
                    variants.push_back(replaced);
                }
            }
        }
        for (const std::string& v : variants) {
            ASSERT_EQ(json::parse(v).ok(), other_accepts(v)) << "document: " << v;
            ++checked;
        }
    }
    // With 28 bytes in the alphabet, a seed of n bytes gives n deletions, 28(n+1) insertions and
    // 28n replacements. The 20-byte last seed yields 20 + 588 + 560 = 1168 variants, and the four
    // seeds together 9004. The bound fails if the loops start to cover much less.
    EXPECT_GT(checked, 8000);
}

// Where the two parsers knowingly differ: ours caps nesting at 128 and reads a NUL as text after the value.
TEST(JsonConformance, KnownDifferences) {
    // One level more than the cap, so the smallest nesting on which the decisions part.
    const std::string deep = std::string(129, '[') + std::string(129, ']');
    EXPECT_TRUE(other_accepts(deep));
    EXPECT_FALSE(json::parse(deep).ok());  // recursion limit
    // The other parser stops at a NUL byte; here it is text after the value.
    const std::string nul_after = std::string("[1]\0", 4);
    // The explicit length of 4 keeps the NUL in the string; built from the literal alone, it would
    // end after the bracket.
    EXPECT_TRUE(other_accepts(nul_after));
    EXPECT_FALSE(json::parse(nul_after).ok());
}
