/*
 * Pins the JSON form of a sequence in both directions. Text goes through the parser to a sequence,
 * the sequence goes back out through the writer or as a value tree, and the result is compared
 * byte for byte with fixtures and read again. Refusals are checked by the start of their message
 * and by the line and column in it. Fixtures and the expected full sequence come from shared
 * helpers, so a change to the format has to be made in the fixtures, those helpers and the writer
 * together.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/timeline/sequence_json.hpp"
#include "json/reader.hpp"
#include "json/writer.hpp"
#include "timeline_samples.hpp"

using namespace glowmere;
using namespace glowmere::engine;
using timeline_test::read_fixture;

namespace {

// These members alone make an acceptable document once braces are put round them. There is no
// trailing comma, so whatever follows must bring its own.
constexpr const char* kHead = R"("id":"s","label":"L","duration_ms":1000,"segments":[],"loop_active":false)";

// The extra text is pasted in unchecked: it must be empty or start with a comma. It may repeat a
// key of the head on purpose, which is how the duplicate `id` case is made.
std::string doc(const std::string& extra) { return std::string("{") + kHead + extra + "}"; }

struct Case {
    std::string text;
    std::string error;  // empty: accepted; else the start of the error text
};

}  // namespace

// The input fixture and the golden output are separate files, so the input need not be laid out as
// the writer would lay it out. The fatal assertion must come before the dereference, since a
// failed read has no sequence to look at.
TEST(SequenceJson, FullDocumentReadsAndWritesTheGoldenBytes) {
    auto read = parse_sequence_json(read_fixture("sequence_full_input.json"));
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(*read, timeline_test::full_sequence());

    const std::string golden = read_fixture("sequence_full_indented.json");
    EXPECT_EQ(serialize_sequence_pretty(*read), golden);

    // The golden file reads back to the same sequence and writes the same bytes.
    auto reread = parse_sequence_json(golden);
    ASSERT_TRUE(reread.ok()) << reread.error();
    EXPECT_EQ(*reread, timeline_test::full_sequence());
    EXPECT_EQ(serialize_sequence_pretty(*reread), golden);
}

// Absent optional members read as no value, an absent crossfade as 0 and absent lists as empty.
// The write then has to match its fixture exactly, so leaving out a member that holds its default
// would show up here.
TEST(SequenceJson, MinimalDocumentTakesDefaultsAndWritesEveryKey) {
    auto read = parse_sequence_json(read_fixture("sequence_minimal_input.json"));
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_FALSE(read->bpm.has_value());
    EXPECT_FALSE(read->soundtrack.has_value());
    EXPECT_EQ(read->loop_crossfade_ms, 0u);
    EXPECT_TRUE(read->tracks.empty());
    EXPECT_TRUE(read->markers.empty());
    EXPECT_EQ(serialize_sequence_pretty(*read), read_fixture("sequence_minimal_indented.json"));
}

// The value tree has its own golden file because its key order is a separate promise from that of
// the direct writer. Equality after reading back shows that order carries no meaning.
TEST(SequenceJson, ValueFormHasTheSameMembersWithKeysInByteOrder) {
    const json::Value value = sequence_to_json_value(timeline_test::full_sequence());
    const std::string golden = read_fixture("sequence_full_value.json");
    EXPECT_EQ(json::to_text(value, json::Layout::Indented), golden);
    // The value form reads back to the same sequence.
    auto reread = deserialize_sequence(value);
    ASSERT_TRUE(reread.ok()) << reread.error().to_string();
    EXPECT_EQ(*reread, timeline_test::full_sequence());
}

// The writer is started at depth 2, as if the sequence sat inside two open containers. The first
// line gets no indent, since the text continues where the writer already stands.
TEST(SequenceJson, NestedWritingContinuesAtTheWritersDepth) {
    auto minimal = parse_sequence_json(read_fixture("sequence_minimal_input.json"));
    ASSERT_TRUE(minimal.ok());
    std::string out;
    json::Writer w(out, json::Layout::Indented, 2);
    serialize_sequence(w, *minimal);
    std::string expected = read_fixture("sequence_minimal_indented.json");
    // Builds the expected text by putting two levels of two spaces after each newline. The search
    // resumes just past the newline found, and the inserted spaces contain none, so the loop
    // always moves on.
    for (std::size_t at = expected.find('\n'); at != std::string::npos; at = expected.find('\n', at + 1))
        expected.insert(at + 1, "    ");
    EXPECT_EQ(out, expected);
}

// JSON has no spelling for NaN or infinity, so such a bpm is lost on the way out: it goes in as a
// set value and comes back unset. This is one case where reading back does not give an equal
// sequence.
TEST(SequenceJson, NonFiniteBpmIsWrittenAsNullAndReadsBackAsNone) {
    auto s = timeline_test::sequence(1000);
    for (double bpm : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        s.bpm = bpm;
        const std::string text = serialize_sequence_pretty(s);
        EXPECT_NE(text.find("\"bpm\": null,"), std::string::npos) << text;
        EXPECT_TRUE(sequence_to_json_value(s).find("bpm")->is_null());
        auto back = parse_sequence_json(text);
        ASSERT_TRUE(back.ok()) << back.error();
        EXPECT_FALSE(back->bpm.has_value());
    }
}

// Null is accepted only for members that may have no value, such as `bpm`, `soundtrack` and
// `height_override`. Lists, numbers and flags that may be left out still refuse an explicit null.
// Integers must be written as integers, so `1000.0` and `1e3` both fail.
TEST(SequenceJson, AcceptsAndRefusesByTheReadingRules) {
    // Used twice in one list below: tracks with equal ids and equal indexes are accepted.
    const std::string track4 = R"({"id":"t","index":4,"name":"T","color":"#fff"})";
    // The range cases sit on the edges: 18446744073709551615 is the largest u64, and 4294967295
    // passes as a u32 index while one more is refused. When both `id` and `segments` are missing,
    // `id` is the one reported. A marker at 99999 ms passes although the sequence lasts 1000 ms.
    const std::vector<Case> cases = {
        {doc(""), ""},
        {doc(R"(,"bpm":null,"soundtrack":null)"), ""},
        {doc(R"(,"bpm":120)"), ""},
        {doc(R"(,"bpm":120.5)"), ""},
        {doc(R"(,"tracks":null)"), "invalid type: null, expected a sequence"},
        {doc(R"(,"markers":null)"), "invalid type: null, expected a sequence"},
        {doc(R"(,"loop_crossfade_ms":null)"), "invalid type: null, expected u64"},
        {doc(R"(,"loop_crossfade_ms":1500.0)"), "invalid type: floating point"},
        {doc(R"(,"id":"again")"), "duplicate field `id`"},
        {R"({"id":"s","label":"L","duration_ms":1000,"segments":[]})", "missing field `loop_active`"},
        {R"({"id":"s","label":"L","duration_ms":1000,"loop_active":true})", "missing field `segments`"},
        {R"({"label":"L","duration_ms":1000,"loop_active":true})", "missing field `id`"},
        {R"({"id":"s","label":"L","duration_ms":0,"segments":[],"loop_active":false})", ""},
        {R"({"id":"s","label":"L","duration_ms":1000.0,"segments":[],"loop_active":false})",
         "invalid type: floating point"},
        {R"({"id":"s","label":"L","duration_ms":1e3,"segments":[],"loop_active":false})",
         "invalid type: floating point"},
        {R"({"id":"s","label":"L","duration_ms":-1,"segments":[],"loop_active":false})",
         "invalid value: integer `-1`, expected u64"},
        {R"({"id":"s","label":"L","duration_ms":18446744073709551615,"segments":[],"loop_active":false})", ""},
        {R"({"id":"s","label":null,"duration_ms":1,"segments":[],"loop_active":false})",
         "invalid type: null, expected a string"},
        // Tracks.
        {doc(R"(,"tracks":[{"id":"t","index":4294967295,"name":"T","color":"#fff"}])"), ""},
        {doc(R"(,"tracks":[{"id":"t","index":4294967296,"name":"T","color":"#fff"}])"),
         "invalid value: integer `4294967296`, expected u32"},
        {doc(R"(,"tracks":[{"id":"t","index":1,"name":"T","color":"#fff","target_fixture_ids":null}])"),
         "invalid type: null, expected a sequence"},
        {doc(R"(,"tracks":[{"id":"t","index":1,"name":"T","color":"#fff","height_override":null}])"), ""},
        {doc(R"(,"tracks":[{"id":"t","index":1,"name":"T"}])"), "missing field `color`"},
        {doc(R"(,"tracks":[)" + track4 + "," + track4 + "]"), ""},
        // Markers.
        {doc(R"(,"markers":[{"id":"m","time_ms":1,"label":"M","kind":"Cue"}])"), "missing field `color`"},
        {doc(R"(,"markers":[{"id":"m","time_ms":1,"label":"M","color":"#fff"}])"), "missing field `kind`"},
        {doc(R"(,"markers":[{"id":"m","time_ms":1,"label":"M","color":"#fff","kind":"cue"}])"),
         "unknown variant `cue`, expected one of `Cue`, `Section`, `LoopStart`, `LoopEnd`"},
        {doc(R"(,"markers":[{"id":"m","time_ms":99999,"label":"M","color":"#fff","kind":"LoopEnd"}])"), ""},
        // Soundtrack.
        {doc(R"(,"soundtrack":{"path":"a.mp3","name":"A"})"), ""},
        {doc(R"(,"soundtrack":{"path":"a.mp3"})"), "missing field `name`"},
        {doc(R"(,"soundtrack":{"path":"a.mp3","name":"A","muted":null})"), "invalid type: null, expected a boolean"},
        // Unknown keys at any level, with any value.
        {doc(R"(,"x":{"deep":[1,{"y":null}]},"tracks":[{"id":"t","index":1,"name":"T","color":"#f","z":[]}])"), ""},
        // Not an object.
        {"[]", "invalid length 0, expected struct Sequence"},
        {"\"seq\"", "invalid type: string \"seq\", expected struct Sequence"},
    };
    for (const auto& c : cases) {
        auto result = parse_sequence_json(c.text);
        if (c.error.empty()) {
            EXPECT_TRUE(result.ok()) << c.text << "\n" << (result.ok() ? "" : result.error());
        } else {
            ASSERT_FALSE(result.ok()) << c.text;
            // Searching backwards from position 0 can match only at the very start, so this is a
            // prefix test. The rest of the message stays free to vary.
            EXPECT_EQ(result.error().rfind(c.error, 0), 0u) << c.text << "\n" << result.error();
            EXPECT_NE(result.error().find(" at line 1 column "), std::string::npos) << result.error();
        }
    }
}

// A missing member is known only once the object closes, so the place given is the closing brace:
// the first character of the sixth line.
TEST(SequenceJson, ErrorsNameThePlaceInTheText) {
    auto result = parse_sequence_json(
        "{\n  \"id\": \"s\",\n  \"label\": \"L\",\n  \"duration_ms\": 5,\n"
        "  \"segments\": []\n}");
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "missing field `loop_active` at line 6 column 1");
}

// The four characters used as padding are all the whitespace JSON allows. A second object after
// the first is an error, not ignored, and empty text is refused too.
TEST(SequenceJson, ReadsOneObjectWithOnlyWhitespaceAround) {
    const std::string one = doc("");
    EXPECT_TRUE(parse_sequence_json(" \t\r\n" + one + " \n\r\t\n").ok());
    auto two = parse_sequence_json(one + one);
    ASSERT_FALSE(two.ok());
    EXPECT_EQ(two.error().rfind("trailing characters", 0), 0u) << two.error();
    EXPECT_FALSE(parse_sequence_json(one + " x").ok());
    EXPECT_FALSE(parse_sequence_json("").ok());
}

// Reading does not sort, renumber or check against the duration of 1000 ms. Both tracks have index
// 3 and stay as `b`, `a`; the marker at 5000 stays ahead of the one at 10, and the crossfade of
// 99999 is kept.
TEST(SequenceJson, ReadingKeepsStoredOrderAndUncheckedValues) {
    auto read = parse_sequence_json(
        doc(R"(,"tracks":[{"id":"b","index":3,"name":"B","color":"#1"},{"id":"a","index":3,"name":"A","color":"#2"}],)"
            R"("markers":[{"id":"late","time_ms":5000,"label":"L","color":"#3","kind":"Section"},)"
            R"({"id":"early","time_ms":10,"label":"E","color":"#4","kind":"LoopStart"}],"loop_crossfade_ms":99999)"));
    ASSERT_TRUE(read.ok()) << read.error();
    ASSERT_EQ(read->tracks.size(), 2u);
    EXPECT_EQ(read->tracks[0].id, "b");
    EXPECT_EQ(read->markers[0].id, "late");
    EXPECT_EQ(read->markers[1].kind, MarkerKind::LoopStart);
    EXPECT_EQ(read->loop_crossfade_ms, 99999u);
    // Written back unchanged.
    auto again = parse_sequence_json(serialize_sequence_pretty(*read));
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(*again, *read);
}

// Already parsed trees go through the same rules as text, either as an array of sequences or as
// one object.
TEST(SequenceJson, ListsAndParsedTreesReadLikeText) {
    auto tree = json::parse("[" + doc("") + "," + read_fixture("sequence_full_input.json") + "]");
    ASSERT_TRUE(tree.ok());
    auto list = visit_sequence_list(*tree);
    ASSERT_TRUE(list.ok()) << list.error().to_string();
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ((*list)[1], timeline_test::full_sequence());
    auto single = visit_sequence_map(tree->items()[1]);
    ASSERT_TRUE(single.ok());
    EXPECT_EQ(*single, timeline_test::full_sequence());

    // One bad element fails the whole list.
    auto bad = json::parse("[" + doc("") + R"(,{"id":"x"}])");
    ASSERT_TRUE(bad.ok());
    auto failed = visit_sequence_list(*bad);
    ASSERT_FALSE(failed.ok());
    // The whole message is compared here: an error from a tree has no text position appended to
    // it. `id` is present in the bad element, so `label` is the first member found missing.
    EXPECT_EQ(failed.error().message, "missing field `label`");
    EXPECT_FALSE(visit_sequence_list(json::Value::object()).ok());
}
