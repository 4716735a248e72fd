/*
 * Reads cue lists and slot snapshot lists from JSON text. Record tables tie keys to members for
 * the plain records, while a cue's action is read by hand because its `kind` decides which payload
 * follows. The readers call each other through overloads of read_value, so a list reaches its
 * cues, a cue its action and an action its slots or sequence. The first error ends the read and is
 * passed up to the entry points, which turn it into text.
 */
#include "project/cue.hpp"

#include <array>

#include "effects/slot_snapshot_fields.hpp"
#include "effects/effect_definition_json.hpp"
#include "effects/parameter_value_json.hpp"
#include "engine/timeline/sequence_json.hpp"
#include "json/read.hpp"
#include "json/record.hpp"

namespace glowmere::project {
namespace {

using json::Presence;

// The order matters: the index of the matched name is cast straight to CueAction::Kind, so each
// name must stand at the position of its enumerator. Reordering either side alone would swap looks
// and shows.
constexpr std::array<std::string_view, 2> kKindNames = {"look", "show"};

}  // namespace

// The table is a function-local static, built on the first call and shared by later ones; the tag
// argument only selects the overload.
const json::RecordTable<SlotSnapshot>& record_table(json::TypeTag<SlotSnapshot>) {
    static const json::RecordTable<SlotSnapshot> table{
        "SlotSnapshot",
        {
            json::custom_field<SlotSnapshot>("effect_definition", Presence::Required,
                                             [](const json::Value& value, SlotSnapshot& s) -> json::Status {
                                                 // The definition has its own reader, and its error
                                                 // is passed on unchanged. The member is assigned
                                                 // only once the reader has succeeded.
                                                 auto definition = effects::content_next_value_effect_definition(value);
                                                 if (!definition) return util::Err(std::move(definition).error());
                                                 s.effect_definition = std::move(definition).value();
                                                 return json::ok();
                                             })
                .also("effekt_definition")
                .holds<effects::EffectDefinition>(),
            json::field("parameter", &SlotSnapshot::parameter, Presence::Default,
                        [](const json::Value& value, effects::ParameterMap& parameter) -> json::Status {
                            // The error is copied out: g++ 12 misreads a moved-out
                            // error here as freeing the map (-Wfree-nonheap-object).
                            auto map = effects::content_next_value_parameter_map(value);
                            if (!map) return util::Err(map.error());
                            parameter = std::move(map).value();
                            return json::ok();
                        }),
            json::field("target_fixture_ids", &SlotSnapshot::target_fixture_ids, Presence::Optional),
        }};
    return table;
}

// The action has no reader named here; it is found through the read_value overload for CueAction,
// which accepts both the object and the array form.
const json::RecordTable<Cue>& record_table(json::TypeTag<Cue>) {
    static const json::RecordTable<Cue> table{"Cue",
                                              {
                                                  json::field("number", &Cue::number),
                                                  json::field("label", &Cue::label, Presence::Default),
                                                  json::field("action", &Cue::action),
                                              }};
    return table;
}

// Record readers, found by argument-dependent lookup from the list readers.
json::Status read_value(const json::Value& v, SlotSnapshot& out) {
    return json::read_record(v, out, record_table(json::type_tag<SlotSnapshot>));
}

json::Status read_value(const json::Value& v, CueAction& out);

// Takes the kind names from the array the parser uses, so the described names follow the accepted
// ones. The payload keys are written out again here and must be kept in step with
// read_variant_record.
json::VariantDescription describe_cue_action() {
    return {"CueAction",
            "an object whose `kind` names the variant, beside the variant's own key (also accepted as the array "
            "`[kind, data]`)",
            {{std::string(kKindNames[0]), std::string("`slots`: array of ").append(json::type_text<SlotSnapshot>())},
             {std::string(kKindNames[1]), std::string("`sequence`: ").append(json::type_text<engine::Sequence>())}}};
}

std::string json_type_text(json::TypeTag<CueAction>) { return json::record_link("CueAction"); }

namespace {

// The variant's own record, read from the members set aside beside `kind`.
json::Status read_variant_record(const json::Value& action, CueAction::Kind kind,
                                 const std::vector<const json::Member*>& rest, CueAction& out) {
    // Only the key belonging to the kind is looked for. In {"kind": "look", "sequence": 1,
    // "slots": []} the sequence is skipped without being read, so its wrong type raises no error.
    const std::string_view own_key = kind == CueAction::Kind::Look ? "slots" : "sequence";
    const json::Value* own = nullptr;
    for (const json::Member* m : rest) {
        if (m->key != own_key) continue;  // stray keys have no effect
        // Reported at the second occurrence, before either value has been read.
        if (own) return json::fail("duplicate field `" + std::string(own_key) + "`", m->key_end());
        own = &m->value;
    }
    // No single member is at fault, so the error points to the end of the object.
    if (!own) return json::fail("missing field `" + std::string(own_key) + "`", action.end());
    out.kind = kind;
    if (kind == CueAction::Kind::Look) {
        auto slots = read_slot_snapshot_list(*own);
        if (!slots) return util::Err(std::move(slots).error());
        out.slots = std::move(slots).value();
        return json::ok();
    }
    return read_cue_sequence(*own, out.sequence);
}

}  // namespace

// The action is built apart and moved in at the end, so a failed read leaves `out` as it was.
json::Status read_value(const json::Value& v, CueAction& out) {
    auto action = read_cue_action(v);
    if (!action) return util::Err(std::move(action).error());
    out = std::move(action).value();
    return json::ok();
}

json::Status read_value(const json::Value& v, Cue& out) {
    return json::read_record(v, out, record_table(json::type_tag<Cue>));
}

namespace {

// Shared by the public entry points: reads one value of type T from the text and flattens the
// structured JSON error to a string. The lambda lets overload resolution pick the reader for T.
template <class T>
util::Result<T> read_whole(std::string_view text) {
    auto r = json::read_text<T>(text, [](const json::Value& v, T& out) { return json::read_value(v, out); });
    if (!r) return util::Err(r.error().to_string());
    return std::move(r).value();
}

}  // namespace

json::Result<std::vector<SlotSnapshot>> read_slot_snapshot_list(const json::Value& value) {
    std::vector<SlotSnapshot> slots;
    GLOWMERE_JSON_TRY(json::read_value(value, slots));
    return slots;
}

// Accepts an object with `kind` beside the payload, or an array of name and payload. Both forms
// fill the same local action, and only the payload member of the chosen kind is read into; the
// other keeps its initial value.
json::Result<CueAction> read_cue_action(const json::Value& v) {
    CueAction out;
    if (v.is_object()) {
        std::optional<CueAction::Kind> kind;
        // `kind` may come after the payload, as in {"slots": [], "kind": "look"}, so the other
        // members wait here until the scan is over. The pointers refer to members of `v` and are
        // used only while it is alive.
        std::vector<const json::Member*> rest;
        for (const json::Member& m : v.members()) {
            if (m.key != "kind") {
                rest.push_back(&m);
                continue;
            }
            // A second `kind` is refused even when it repeats the same name.
            if (kind) return json::fail("duplicate field `kind`", m.key_end());
            auto index = json::read_variant_name(m.value, kKindNames);
            if (!index) return util::Err(std::move(index).error());
            kind = static_cast<CueAction::Kind>(*index);
        }
        if (!kind) return json::fail("missing field `kind`", v.end());
        GLOWMERE_JSON_TRY(read_variant_record(v, *kind, rest, out));
        return out;
    }
    if (v.is_array()) {
        // ["look", [slots…]] or ["show", {sequence}]
        const auto& items = v.items();
        // An empty array has no name element, so it gets the same message as an object without
        // `kind`.
        if (items.empty()) return json::fail("missing field `kind`", v.end());
        // The name is checked before the length: an array holding just an unknown name fails on
        // the name, not on its missing payload.
        auto index = json::read_variant_name(items[0], kKindNames);
        if (!index) return util::Err(std::move(index).error());
        const auto kind = static_cast<CueAction::Kind>(*index);
        const char* variant = kind == CueAction::Kind::Look ? "Look" : "Show";
        if (items.size() < 2)
            return json::fail(
                std::string("invalid length 0, expected struct variant CueAction::") + variant + " with 1 element",
                v.end());
        // The length in the message leaves out the name: ["look", a, b] has three items and is
        // reported as length 2.
        if (items.size() > 2)
            return json::fail("invalid length " + std::to_string(items.size() - 1) + ", expected 1 element in sequence",
                              v.end());
        out.kind = kind;
        if (kind == CueAction::Kind::Look) {
            auto slots = read_slot_snapshot_list(items[1]);
            if (!slots) return util::Err(std::move(slots).error());
            out.slots = std::move(slots).value();
        } else {
            GLOWMERE_JSON_TRY(read_cue_sequence(items[1], out.sequence));
        }
        return out;
    }
    // Reached by null, numbers, strings and booleans, which can carry no payload.
    return util::Err(json::invalid_type(v, "internally tagged enum CueAction"));
}

// The whole text must be a list of cues; one faulty cue fails the call, and no partial list is
// returned.
util::Result<std::vector<Cue>> deserialize_cue_list(std::string_view text) {
    return read_whole<std::vector<Cue>>(text);
}

util::Result<std::vector<SlotSnapshot>> deserialize_slot_snapshot_list(std::string_view text) {
    return read_whole<std::vector<SlotSnapshot>>(text);
}

}  // namespace glowmere::project
