/*
 * Checks how parsed JSON is read into C++ structs, enumerations, lists and maps, and which message
 * and position a refused value gives. The types in namespace probe each have a read_value()
 * overload that describes them to the library, by a table of fields or a list of variant names.
 * The tests mostly feed small texts through read_text() by way of a few helpers, which turn the
 * outcome into a string or a filled record. Expected columns are either literals or computed from
 * the text, so a change to the shared prefix built by the helpers moves the literal ones.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "json/record.hpp"

namespace json = glowmere::json;

namespace probe {

// The three enumerations have three, two and one names because the unknown-variant message is
// worded differently for each count: "one of" a list, "A or B", or the single name.
enum class Protocol { ArtNet, Tpm2, Sacn };
enum class Side { Left, Right };
enum class Only { One };

json::Status read_value(const json::Value& v, Protocol& out) {
    // read_enum() sees only these strings, so a name is tied to its enumerator by position alone.
    // Tpm2 is second in both lists; reordering one without the other would silently read wrong
    // values.
    static constexpr std::string_view kNames[] = {"ArtNet", "Tpm2", "Sacn"};
    return json::read_enum(v, out, kNames);
}
json::Status read_value(const json::Value& v, Side& out) {
    static constexpr std::string_view kNames[] = {"Left", "Right"};
    return json::read_enum(v, out, kNames);
}
json::Status read_value(const json::Value& v, Only& out) {
    static constexpr std::string_view kNames[] = {"One"};
    return json::read_enum(v, out, kNames);
}

// An enumeration with data: Connected | Disconnected | Error(text).
struct Status {
    // Index into the name list of the reader below: 0 Connected, 1 Disconnected, 2 Error. The
    // error text is filled only for 2.
    int state = 0;
    std::string error;
};
json::Status read_value(const json::Value& v, Status& out) {
    static constexpr std::string_view kNames[] = {"Connected", "Disconnected", "Error"};
    auto var = json::read_variant(v, kNames);
    if (!var) return glowmere::util::Err(var.error());
    // The first two names carry no data, so anything but a unit variant is refused for them. The
    // order of kNames therefore matters twice: for the stored state and for this test.
    if (var->index < 2) {
        GLOWMERE_JSON_TRY(json::expect_unit_variant(*var));
        out = Status{static_cast<int>(var->index), {}};
        return json::ok();
    }
    auto data = json::expect_newtype_variant(*var);
    if (!data) return glowmere::util::Err(data.error());
    // Filled on the side and assigned only once the text has been read, so a failure such as
    // {"Error":5} leaves the caller's value as it was.
    Status s{2, {}};
    // The overload for strings is not in this namespace; it is found through the namespace of the
    // Value argument.
    GLOWMERE_JSON_TRY(read_value(**data, s.error));
    out = s;
    return json::ok();
}

// One field for each kind of target the library reads. The initializers matter: a field marked
// Default that is absent from the text keeps the value the struct already has, such as port 6454.
struct Probe {
    std::string name;
    std::uint8_t count = 0;
    std::uint16_t port = 6454;
    std::uint32_t index = 0;
    std::uint64_t size = 0;  // "usize"
    std::uint64_t duration = 0;
    std::int32_t x = 0;
    std::int64_t offset = 0;
    float gain = 1.0f;
    double ratio = 0.0;
    bool flag = false;
    std::optional<std::string> note;
    std::vector<std::string> tags;
    Protocol protocol = Protocol::ArtNet;
    Side side = Side::Left;
    Only only = Only::One;
    Status status;
    std::map<std::string, std::int64_t> params;
};

json::Status read_value(const json::Value& v, Probe& out) {
    using json::Presence;
    // A field without a Presence is required. The order of the table decides which missing field
    // is reported first, and also() adds a second key for the same field. The explicit read_usize
    // changes the type named in messages: size reports usize, while duration, also 64 bits wide,
    // reports u64.
    return json::read_record(v, "Probe", out,
                             {
                                 json::field("name", &Probe::name).also("nom"),
                                 json::field("count", &Probe::count),
                                 json::field("port", &Probe::port, Presence::Default),
                                 json::field("index", &Probe::index, Presence::Default),
                                 json::field("size", &Probe::size, Presence::Default, json::read_usize),
                                 json::field("duration", &Probe::duration, Presence::Default),
                                 json::field("x", &Probe::x, Presence::Default),
                                 json::field("offset", &Probe::offset, Presence::Default),
                                 json::field("gain", &Probe::gain, Presence::Default),
                                 json::field("ratio", &Probe::ratio, Presence::Default),
                                 json::field("flag", &Probe::flag, Presence::Default),
                                 json::field("note", &Probe::note, Presence::Optional),
                                 json::field("tags", &Probe::tags, Presence::Default),
                                 json::field("protocol", &Probe::protocol, Presence::Default),
                                 json::field("side", &Probe::side, Presence::Default),
                                 json::field("only", &Probe::only, Presence::Default),
                                 json::field("status", &Probe::status, Presence::Default),
                                 json::field("params", &Probe::params, Presence::Default),
                             });
}

// A short record for the array form: two required fields, two defaulted.
struct Pair {
    std::string a;
    std::uint16_t b = 0;
    bool c = false;
    std::optional<std::string> d;
};
json::Status read_value(const json::Value& v, Pair& out) {
    // The order here is also the order of elements in the array form, so moving an entry changes
    // what ["x", 2] means. The optional entries stand last, which lets a short array leave them
    // out.
    return json::read_record(
        v, "Pair", out,
        {json::field("a", &Pair::a), json::field("b", &Pair::b), json::field("c", &Pair::c, json::Presence::Default),
         json::field("d", &Pair::d, json::Presence::Optional)});
}

// Puts records inside a list, so that a fault can be followed outwards through two levels of
// reading.
struct Holder {
    std::vector<Pair> pairs;
};
json::Status read_value(const json::Value& v, Holder& out) {
    return json::read_record(v, "Holder", out, {json::field("pairs", &Holder::pairs)});
}

}  // namespace probe

namespace {

// Folds both outcomes into one string, so a table can expect "accepted" or a full message in the
// same column.
template <class T>
std::string error_of(const std::string& text) {
    auto r = json::read_text<T>(text);
    if (r.ok()) return "accepted";
    return r.error().to_string();
}

// A Probe text with `members` after the required ones.
std::string probe_text(const std::string& members) {
    // Members that begin with count replace the standard one. Adding both would end in a duplicate
    // field error before the value under test was judged.
    if (members.rfind("\"count\"", 0) == 0) return "{\"name\":\"n\"," + members + "}";
    return "{\"name\":\"n\",\"count\":1," + members + "}";
}

std::string probe_error(const std::string& members) { return error_of<probe::Probe>(probe_text(members)); }

// Column (1-based) of the last (or first) byte of the last `anchor` in `text`.
std::size_t column_of(const std::string& text, const std::string& anchor, bool last_byte = true) {
    // The last match is taken because the members under test stand at the end of the text, and a
    // short anchor such as 1 also occurs in the standard prefix.
    const std::size_t at = text.rfind(anchor);
    EXPECT_NE(at, std::string::npos) << anchor;
    // The offset counts from 0 and columns from 1. For null in {"a":null} the offset is 5, so the
    // last byte is at 5 + 4 = 9 and the first at 5 + 1 = 6.
    return at + (last_byte ? anchor.size() : 1);
}

probe::Probe probe_ok(const std::string& members) {
    auto r = json::read_text<probe::Probe>("{\"name\":\"n\",\"count\":1," + members + "}");
    // A fatal assertion would not compile in a function that returns a value, so a failure is
    // recorded and a default Probe handed back for the caller's checks to go on with. The text
    // after << is evaluated only on failure, when there is an error to print.
    EXPECT_TRUE(r.ok()) << members << ": " << r.error().to_string();
    return r.ok() ? *r : probe::Probe{};
}

}  // namespace

TEST(JsonRecord, ReadsObjectWithDefaultsOptionalsAndUnknownKeys) {
    // The unknown key extra comes twice with different types and a null inside, and count stands
    // before name: unknown members are skipped whatever they hold, and known ones may come in any
    // order.
    auto r = json::read_text<probe::Probe>(
        R"({"extra":{"deep":[1,{"x":null}]},"count":7,"name":"dev","extra":5,"note":null})");
    ASSERT_TRUE(r.ok()) << r.error().to_string();
    EXPECT_EQ(r->name, "dev");
    EXPECT_EQ(r->count, 7);
    EXPECT_EQ(r->port, 6454);  // default kept
    EXPECT_FALSE(r->note.has_value());
    EXPECT_TRUE(r->tags.empty());
    EXPECT_EQ(probe_ok(R"("note":"hi")").note, "hi");
    // Only the alias given: reads the field.
    auto alias = json::read_text<probe::Probe>(R"({"nom":"x","count":1})");
    ASSERT_TRUE(alias.ok());
    EXPECT_EQ(alias->name, "x");
}

TEST(JsonRecord, RecordErrorsWithPositions) {
    struct Case {
        std::string text;
        std::string expected;
    };
    // A scalar of the wrong type is reported at its last character, a list or object at its
    // opening bracket. After the 22-character prefix, "tags": takes columns 23 to 29, so null is
    // reported at 33 but {} at 30.
    const Case cases[] = {
        // First absent required key in declared order, at the closing brace.
        {"{\"port\":1}", "missing field `name` at line 1 column 10"},
        {"{\"name\":\"n\",\n\"port\":1\n}", "missing field `count` at line 3 column 1"},
        // A known key twice: at the second key's closing quote, even with equal values.
        {"{\"name\":\"n\",\"count\":1,\"port\":1,\"port\":1}", "duplicate field `port` at line 1 column 37"},
        // The alias and the main key together: duplicate of the main name.
        {"{\"nom\":\"a\",\"count\":1,\"name\":\"b\"}", "duplicate field `name` at line 1 column 27"},
        // A type fault in an earlier member wins over a later duplicate.
        {"{\"name\":5,\"name\":\"x\"}", "invalid type: integer `5`, expected a string at line 1 column 9"},
        {"{\"name\":null,\"count\":1}", "invalid type: null, expected a string at line 1 column 12"},
        // Null is refused for a defaulted field.
        {"{\"name\":\"n\",\"count\":1,\"port\":null}", "invalid type: null, expected u16 at line 1 column 33"},
        {"{\"name\":\"n\",\"count\":1,\"tags\":null}", "invalid type: null, expected a sequence at line 1 column 33"},
        {"{\"name\":\"n\",\"count\":1,\"tags\":{}}", "invalid type: map, expected a sequence at line 1 column 30"},
        {"{\"name\":\"n\",\"count\":1,\"tags\":[\"a\",true]}",
         "invalid type: boolean `true`, expected a string at line 1 column 38"},
        {"{\"name\":\"n\",\"count\":\"3\"}", "invalid type: string \"3\", expected u8 at line 1 column 23"},
        {"{\"name\":[],\"count\":1}", "invalid type: sequence, expected a string at line 1 column 9"},
        {"\"text\"", "invalid type: string \"text\", expected struct Probe at line 1 column 6"},
        {"null", "invalid type: null, expected struct Probe at line 1 column 4"},
        {"{\"name\":\"n\",\"count\":1} x", "trailing characters at line 1 column 24"},
    };
    for (const auto& c : cases) EXPECT_EQ(error_of<probe::Probe>(c.text), c.expected) << c.text;
}

TEST(JsonRecord, IntegerRangeEdges) {
    struct Case {
        std::string members;
        std::string message;  // "" = accepted
    };
    // A number of the right kind that does not fit is an invalid value; one of the wrong kind is
    // an invalid type. The reader's choice of kind decides at the edges: 9223372036854775808 still
    // fits an unsigned integer, so offset calls it an invalid value, while -9223372036854775809
    // has already become a float and is an invalid type. Floats are shown reformatted, which is
    // why 1e3 appears as 1000.0.
    const Case cases[] = {
        {R"("count":255)", ""},
        {R"("count":256)", "invalid value: integer `256`, expected u8"},
        {R"("count":-1)", "invalid value: integer `-1`, expected u8"},
        {R"("port":65535)", ""},
        {R"("port":65536)", "invalid value: integer `65536`, expected u16"},
        {R"("port":-1)", "invalid value: integer `-1`, expected u16"},
        {R"("port":1.0)", "invalid type: floating point `1.0`, expected u16"},
        {R"("port":1e3)", "invalid type: floating point `1000.0`, expected u16"},
        {R"("index":4294967295)", ""},
        {R"("index":4294967296)", "invalid value: integer `4294967296`, expected u32"},
        {R"("size":18446744073709551615)", ""},
        {R"("size":18446744073709551616)", "invalid type: floating point `1.8446744073709552e19`, expected usize"},
        {R"("size":-1)", "invalid value: integer `-1`, expected usize"},
        {R"("duration":1500.0)", "invalid type: floating point `1500.0`, expected u64"},
        {R"("duration":-5)", "invalid value: integer `-5`, expected u64"},
        {R"("x":-2147483648)", ""},
        {R"("x":2147483648)", "invalid value: integer `2147483648`, expected i32"},
        {R"("offset":-9223372036854775808)", ""},
        {R"("offset":9223372036854775807)", ""},
        {R"("offset":9223372036854775808)", "invalid value: integer `9223372036854775808`, expected i64"},
        {R"("offset":-9223372036854775809)", "invalid type: floating point `-9.223372036854776e18`, expected i64"},
        {R"("gain":"1")", "invalid type: string \"1\", expected f32"},
        {R"("ratio":true)", "invalid type: boolean `true`, expected f64"},
        {R"("flag":1)", "invalid type: integer `1`, expected a boolean"},
    };
    for (const auto& c : cases) {
        const std::string got = probe_error(c.members);
        if (c.message.empty()) {
            EXPECT_EQ(got, "accepted") << c.members;
        } else {
            // The fault points at the value's last character: the text ends
            // with that value, then "}".
            const std::size_t column = probe_text(c.members).size() - 1;
            // For "count":256 the whole text has 24 characters and the value fills columns 21 to
            // 23, so the expected column is 24 - 1 = 23.
            EXPECT_EQ(got, c.message + " at line 1 column " + std::to_string(column)) << c.members;
        }
    }
    auto p = probe_ok(R"("size":18446744073709551615,"offset":-9223372036854775808,"gain":2,"ratio":3)");
    EXPECT_EQ(p.size, UINT64_MAX);
    EXPECT_EQ(p.offset, INT64_MIN);
    EXPECT_EQ(p.gain, 2.0f);  // integers are taken by float fields
    EXPECT_EQ(p.ratio, 3.0);
    // Compared exactly: the value read must be the very float that the literal 0.1f gives.
    EXPECT_EQ(probe_ok(R"("gain":0.1)").gain, 0.1f);
}

TEST(JsonRecord, Enumerations) {
    struct Case {
        std::string members;
        std::string message;  // "" = accepted
        std::string anchor;   // the fault is reported at this text's last byte
        bool last_byte = true;
    };
    // A variant without data may be written as its name or as an object that maps the name to
    // null. One with data needs the object form, so a bare "Error" is refused even though the name
    // is known. Names are matched with their case.
    const Case cases[] = {
        {R"("protocol":"Sacn")", "", ""},
        {R"("protocol":{"Tpm2":null})", "", ""},
        {R"("protocol":"sacn")", "unknown variant `sacn`, expected one of `ArtNet`, `Tpm2`, `Sacn`", R"("sacn")"},
        {R"("side":"Up")", "unknown variant `Up`, expected `Left` or `Right`", R"("Up")"},
        {R"("only":"Two")", "unknown variant `Two`, expected `One`", R"("Two")"},
        {R"("protocol":{"Nope":null})", "unknown variant `Nope`, expected one of `ArtNet`, `Tpm2`, `Sacn`",
         R"("Nope")"},
        // Neither a string nor an object: at the value's first byte.
        {R"("protocol":5)", "expected value", "5", false},
        {R"("protocol":[])", "expected value", "[", false},
        // An object that does not close after its one member.
        {R"("protocol":{})", "expected value", "{}"},
        {R"("protocol":{"Sacn":null,"Tpm2":null})", "expected value", "null,"},
        {R"("protocol":{"Sacn":1})", "invalid type: integer `1`, expected unit", "1"},
        {R"("status":{"Error":"kaputt"})", "", ""},
        {R"("status":"Disconnected")", "", ""},
        {R"("status":"Error")", "invalid type: unit variant, expected newtype variant", R"("Error")"},
        {R"("status":{"Error":5})", "invalid type: integer `5`, expected a string", "5"},
        {R"("status":{"Error":null})", "invalid type: null, expected a string", "null"},
        {R"("status":"error")", "unknown variant `error`, expected one of `Connected`, `Disconnected`, `Error`",
         R"("error")"},
    };
    for (const auto& c : cases) {
        if (c.message.empty()) {
            EXPECT_EQ(probe_error(c.members), "accepted") << c.members;
            continue;
        }
        std::string anchor = c.anchor;
        std::size_t column = column_of(probe_text(c.members), anchor, c.last_byte);
        // The comma makes the anchor unique: the text ends in null}}, so a plain null would match
        // the second member. It is not part of the value, so the column moves back by one.
        if (anchor == "null,") --column;  // the end of the first member's value
        EXPECT_EQ(probe_error(c.members), c.message + " at line 1 column " + std::to_string(column)) << c.members;
    }

    EXPECT_EQ(probe_ok(R"("protocol":{"Tpm2":null})").protocol, probe::Protocol::Tpm2);
    auto s = probe_ok(R"("status":{"Error":"kaputt"})").status;
    EXPECT_EQ(s.state, 2);
    EXPECT_EQ(s.error, "kaputt");
}

TEST(JsonRecord, VariantNameTag) {
    static constexpr std::string_view kKinds[] = {"look", "show"};
    auto v = json::parse(R"(["show", 1, "Look"])");
    ASSERT_TRUE(v.ok());
    // Gives the index of the name in kKinds. Unlike read_enum(), which answers a number with a
    // bare "expected value", this reader names the type it found.
    EXPECT_EQ(*json::read_variant_name(v->items()[0], kKinds), 1u);
    EXPECT_EQ(json::read_variant_name(v->items()[1], kKinds).error().to_string(),
              "invalid type: integer `1`, expected variant identifier at line 1 column 10");
    EXPECT_EQ(json::read_variant_name(v->items()[2], kKinds).error().to_string(),
              "unknown variant `Look`, expected `look` or `show` at line 1 column 18");
}

TEST(JsonRecord, MapsLetTheLaterDuplicateWinWhileRecordsRefuseIt) {
    // Three members come in but two remain, since the later "a" overwrites the 1 with 3.
    auto p = probe_ok(R"("params":{"a":1,"b":2,"a":3})");
    EXPECT_EQ(p.params.size(), 2u);
    EXPECT_EQ(p.params["a"], 3);
    EXPECT_EQ(probe_error(R"("params":[1])"), "invalid type: sequence, expected a map at line 1 column 32");
    EXPECT_EQ(probe_error(R"("params":{"a":1.5})"),
              "invalid type: floating point `1.5`, expected i64 at line 1 column 39");
    // Unknown keys may repeat; known keys may not.
    EXPECT_EQ(probe_error(R"("zz":1,"zz":2)"), "accepted");
    // The repeated key fills columns 35 to 40, and the fault is put on its closing quote, before
    // the second value is looked at.
    EXPECT_EQ(probe_error(R"("flag":true,"flag":true)"), "duplicate field `flag` at line 1 column 40");
}

TEST(JsonRecord, ArrayForm) {
    struct Case {
        std::string text;
        std::string expected;
    };
    // Elements are matched to fields by position. Two are enough because c and d may be absent,
    // yet the length message names all 4. A short array is reported at its closing bracket, a long
    // one at the first element too many: the 5 at column 21.
    const Case cases[] = {
        {R"(["x", 2])", "accepted"},
        {R"(["x", 2, true, "d"])", "accepted"},
        {R"(["x", 2, true])", "accepted"},
        {R"(["x"])", "invalid length 1, expected struct Pair with 4 elements at line 1 column 5"},
        {R"([])", "invalid length 0, expected struct Pair with 4 elements at line 1 column 2"},
        {R"(["x", 2, true, "d", 5])", "trailing characters at line 1 column 21"},
        {R"(["x", "2"])", "invalid type: string \"2\", expected u16 at line 1 column 9"},
        {R"(["x", 2, null])", "invalid type: null, expected a boolean at line 1 column 13"},
        {R"(5)", "invalid type: integer `5`, expected struct Pair at line 1 column 1"},
    };
    for (const auto& c : cases) EXPECT_EQ(error_of<probe::Pair>(c.text), c.expected) << c.text;
    auto r = json::read_text<probe::Pair>(R"(["x", 2, true, "d"])");
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->a, "x");
    EXPECT_EQ(r->b, 2);
    EXPECT_TRUE(r->c);
    EXPECT_EQ(r->d, "d");
}

TEST(JsonRecord, SubtreeReadsLikeText) {
    // The same record read from its own text and from inside a larger,
    // already parsed document: same outcome, positions of the whole text.
    const std::string inner = R"({"a":"x","b":70000})";
    EXPECT_EQ(error_of<probe::Pair>(inner), "invalid value: integer `70000`, expected u16 at line 1 column 18");
    auto doc = json::parse("{\"pairs\":[\n" + inner + "]}");
    ASSERT_TRUE(doc.ok());
    probe::Pair pair;
    // Called without a namespace, this resolves to the overload beside Pair, found through its
    // argument. It reads a node of the parsed tree directly, with no text parsed again.
    auto st = read_value(doc->find("pairs")->items()[0], pair);
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.error().to_string(), "invalid value: integer `70000`, expected u16 at line 2 column 18");
    EXPECT_EQ(error_of<probe::Holder>("{\"pairs\":[\n" + inner + "]}"), st.error().to_string());
    // Nothing of a failed read is written.
    probe::Pair untouched{"keep", 1, false, {}};
    EXPECT_FALSE(read_value(doc->find("pairs")->items()[0], untouched).ok());
    EXPECT_EQ(untouched.a, "x");  // fields before the fault are read in place...
    probe::Holder holder;
    // An existing entry gives the failed read something to lose, and the check below that it was
    // neither dropped nor added to.
    holder.pairs.push_back({"old", 1, false, {}});
    EXPECT_FALSE(read_value(*doc, holder).ok());
    EXPECT_EQ(holder.pairs.size(), 1u);  // ...but a list is replaced only as a whole
}
