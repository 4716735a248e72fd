// The record reference is written from the readers' field tables: every
// example is read by its record's reader, every JSON text argument of the
// command reference links to an entry, and any change to a table changes
// the text (so the checked-in file's test catches it).

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "docs/command_reference.hpp"
#include "docs/record_reference.hpp"

using namespace glowmere;
using docs::RecordEntry;

namespace {

// The anchors a Markdown heading gets, made by lowercasing the record's name: `SequenceSegment`
// becomes sequencesegment. No other character is changed, so this fits names without blanks or
// punctuation.
std::set<std::string> entry_anchors(const std::vector<RecordEntry>& entries) {
    std::set<std::string> anchors;
    for (const auto& entry : entries) {
        std::string anchor;
        // The cast to unsigned char is needed because std::tolower is undefined for negative
        // values, which a plain char can hold.
        for (const char c : entry.name()) anchor += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        anchors.insert(anchor);
    }
    return anchors;
}

// Every "](#anchor)" (or "](records.md#anchor)") in `text`.
std::vector<std::string> linked_anchors(std::string_view text) {
    std::vector<std::string> out;
    for (std::size_t at = text.find("#"); at != std::string_view::npos; at = text.find("#", at + 1)) {
        // A # counts as a link only straight after "(" or "records.md", which leaves out the #
        // signs of headings. Position 0 is ruled out first, since at - 1 would wrap around there.
        if (at == 0 || (text[at - 1] != '(' && !text.substr(0, at).ends_with("records.md"))) continue;
        const auto end = text.find(')', at);
        // Takes what lies between the # and the closing bracket. In "(#track)" the # is at 1 and
        // the bracket at 7, so five characters from 2 on give "track".
        out.emplace_back(text.substr(at + 1, end - at - 1));
    }
    return out;
}

TEST(RecordReferenceTest, EveryExampleIsReadByItsRecordsReader) {
    for (const auto& entry : docs::program_record_entries()) {
        // An entry without a reader stops the test here, before the call on the next line.
        ASSERT_TRUE(entry.read) << entry.name();
        // A reader answers with an empty string when it accepts the text and with its error text
        // otherwise, so a failure shows the reason directly.
        EXPECT_EQ(entry.read(entry.example), "") << entry.name() << ": " << entry.example;
    }
}

TEST(RecordReferenceTest, AnExampleTheReaderRefusesIsReportedWithTheReadersText) {
    // What the test above reports when an example stops being valid: the
    // reader's own text, naming the fault.
    const auto entries = docs::program_record_entries();
    // Returns a reference into `entries`, which therefore has to outlive its use. The explicit
    // return type matters, as a deduced one would copy the entry. An unknown name throws, so a
    // renamed record fails the test with that name.
    const auto find = [&](std::string_view name) -> const RecordEntry& {
        for (const auto& entry : entries)
            if (entry.name() == name) return entry;
        throw std::runtime_error("no entry " + std::string(name));
    };
    struct Refused {
        std::string_view entry;
        std::string_view text;
        std::string_view error;
    };
    // Columns count from 1 and point to where the reader noticed the fault. In the Track text that
    // is 39, the closing brace, because only there is it certain that `color` is missing. In
    // {"Float": "x"} it is 13, the closing quote of the value.
    const Refused refused[] = {
        {"Track", R"({"id": "t", "index": 0, "name": "Main"})", "missing field `color` at line 1 column 39"},
        {"SegmentTransition",
         R"({"fade_in_ms": 0, "fade_out_ms": 0, "fade_in_easing": "Linear", "fade_out_easing": "Slow"})",
         "unknown variant `Slow`, expected one of `Linear`, `EaseIn`, `EaseOut`, `EaseInOut`, `EaseInCubic`, "
         "`EaseOutCubic`, `EaseInOutCubic` at line 1 column 89"},
        {"ParameterValue", R"({"Float": "x"})", "invalid type: string \"x\", expected f64 at line 1 column 13"},
        {"LedFixture",
         R"({"id": "f", "name": "n", "led_type": "RGB", "start_address": 1, "universe": 1.0, "led_count": 3})",
         "invalid type: floating point `1.0`, expected u16 at line 1 column 79"},
    };
    for (const auto& [name, text, error] : refused) EXPECT_EQ(find(name).read(text), error) << name;
}

TEST(RecordReferenceTest, EveryFieldNamesItsTypeAndEveryOptionalFieldItsDefault) {
    for (const auto& entry : docs::program_record_entries()) {
        // Only entries shaped as records have a field list. For the other shapes get_if gives null
        // and the entry is passed over.
        const auto* record = std::get_if<json::RecordDescription>(&entry.shape);
        if (record == nullptr) continue;
        EXPECT_FALSE(record->fields.empty()) << entry.name();
        for (const auto& field : record->fields) {
            EXPECT_FALSE(field.type.empty()) << entry.name() << "." << field.key;
            // Required fields are exempt, since a missing one is an error and no default applies.
            // An optional field must state its default even when that is null or an empty list.
            if (!field.required) {
                EXPECT_FALSE(field.default_value.empty()) << entry.name() << "." << field.key;
            }
        }
    }
}

TEST(RecordReferenceTest, EveryLinkLeadsToAnEntry) {
    const auto entries = docs::program_record_entries();
    const auto anchors = entry_anchors(entries);
    const std::string text = docs::record_reference_markdown(entries);
    // Both sides come from the same entries, so a field type that links to a record without an
    // entry of its own fails here with the anchor's name.
    for (const auto& anchor : linked_anchors(text)) EXPECT_TRUE(anchors.contains(anchor)) << anchor;
}

TEST(RecordReferenceTest, EveryJsonTextArgumentLinksToItsRecordEntry) {
    const auto anchors = entry_anchors(docs::program_record_entries());
    const auto tables = docs::program_reference_tables();
    std::size_t uses = 0;
    for (const auto& command : tables.commands) {
        for (const auto& arg : command.args) {
            // Plain arguments hold no JSON and need no link. Those that do are counted, so the
            // total below shows that the loop really met them.
            if (!arg.json_text) continue;
            ++uses;
            const auto links = linked_anchors(arg.holds);
            // Exactly one link is required, also for arrays, where the text reads "array of"
            // followed by the link to the element's record. The ASSERT also guards the front()
            // below.
            ASSERT_EQ(links.size(), 1u) << command.name << " " << arg.name << ": " << arg.holds;
            EXPECT_TRUE(anchors.contains(links.front())) << command.name << " " << arg.name;
        }
    }
    // sequenceJson 7, parameterJson 4, valueJson, slotsJson and projectJson 2 each, nine names once.
    EXPECT_EQ(uses, 7u + 4u + 3u * 2u + 9u);
    const std::string text = docs::command_reference_markdown(tables);
    EXPECT_NE(text.find("JSON in `sequenceJson`: [`Sequence`](records.md#sequence).\n"), std::string::npos);
    EXPECT_NE(text.find("JSON in `valueJson`: [`TaggedParameterValue`](records.md#taggedparametervalue).\n"),
              std::string::npos);
    EXPECT_NE(text.find("JSON in `cuesJson`: array of [`Cue`](records.md#cue).\n"), std::string::npos);
}

TEST(RecordReferenceTest, ASequenceEntryListsKeysTypesPresenceAndDefaults) {
    const std::string text = docs::record_reference_markdown(docs::program_record_entries());
    // The closing backtick keeps this from matching the heading of `SequenceSegment`, which begins
    // with the same letters.
    const auto at = text.find("### `Sequence`");
    ASSERT_NE(at, std::string::npos);
    // The section runs to the next heading. Starting at + 1 leaves only two # signs of its own
    // heading, so the search does not stop at once.
    const std::string section = text.substr(at, text.find("###", at + 1) - at);
    // Required rows end in an empty default cell and optional ones show their default in
    // backticks. Whole rows are compared, so the order of the columns is pinned too.
    for (const std::string_view row : {
             "| `id` | string | yes |  |",
             "| `bpm` | f64 or null | no | `null` |",
             "| `segments` | array of [`SequenceSegment`](#sequencesegment) | yes |  |",
             "| `loop_active` | bool | yes |  |",
             "| `tracks` | array of [`Track`](#track) | no | `[]` |",
             "| `soundtrack` | [`Soundtrack`](#soundtrack) or null | no | `null` |",
         })
        EXPECT_NE(section.find(row), std::string::npos) << row << "\n" << section;
    const auto segment = text.find("### `SequenceSegment`");
    ASSERT_NE(segment, std::string::npos);
    // The heading's position is passed as the start of the search, so entries before
    // `SequenceSegment` cannot supply the row. The row also shows how a second accepted key is
    // written next to the main one.
    EXPECT_NE(text.find("| `effect_definition` (also `effekt_definition`) | [`EffectDefinition`](#effectdefinition) | "
                        "yes |  |",
                        segment),
              std::string::npos);
    EXPECT_NE(text.find("| `blend_mode` | string: `Normal`, `Additive`, `Multiply`, `Screen`, `Overlay`, `Maximum` or "
                        "`Minimum` | yes |  |",
                        segment),
              std::string::npos);
}

TEST(RecordReferenceTest, EveryChangeToATableChangesTheText) {
    const auto program = docs::program_record_entries();
    const std::string unchanged = docs::record_reference_markdown(program);
    // std::get throws unless the first entry is a record, so the order of the program's entries
    // matters to most of the rows below. The rows also need that record to have fields, the first
    // of them required, not typed u8 and without the alias `ident`.
    const auto first_record = [](std::vector<RecordEntry>& e) -> json::RecordDescription& {
        return std::get<json::RecordDescription>(e.front().shape);
    };
    const std::pair<std::string_view, std::function<void(std::vector<RecordEntry>&)>> changes[] = {
        {"record removed", [](auto& e) { e.pop_back(); }},
        {"field added",
         [&](auto& e) {
             // The field is given by position and marked as required, with an empty default, so
             // its row has an empty default cell.
             first_record(e).fields.push_back({"extra", "", "u8", true, ""});
         }},
        {"field removed", [&](auto& e) { first_record(e).fields.pop_back(); }},
        {"field renamed", [&](auto& e) { first_record(e).fields.front().key += "x"; }},
        {"alias added", [&](auto& e) { first_record(e).fields.front().alias = "ident"; }},
        {"type changed", [&](auto& e) { first_record(e).fields.front().type = "u8"; }},
        {"made optional", [&](auto& e) { first_record(e).fields.front().required = false; }},
        {"default changed", [&](auto& e) { first_record(e).fields.back().default_value = "`1`"; }},
        {"variant added",
         [](auto& e) {
             // Adds the variant to each entry that has variants. At least one such entry must
             // exist, or this row would leave the text as it was.
             for (auto& entry : e)
                 if (auto* v = std::get_if<json::VariantDescription>(&entry.shape)) v->variants.push_back({"X", "u8"});
         }},
        {"example changed", [](auto& e) { e.front().example += " "; }},
    };
    for (const auto& [what, change] : changes) {
        // The copy keeps `program` untouched, so each change is measured alone against the
        // unchanged text.
        auto changed = program;
        change(changed);
        EXPECT_NE(docs::record_reference_markdown(changed), unchanged) << what;
    }
}

}  // namespace
