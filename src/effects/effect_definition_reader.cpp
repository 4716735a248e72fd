// Reader of the effect definition document.
#include <utility>

#include "effects/effect_definition_json.hpp"
#include "effects/parameter_definition_json.hpp"
#include "json/read.hpp"
#include "json/reader.hpp"
#include "json/record.hpp"

namespace glowmere::effects {

namespace {

// Position in these tables carries the meaning: the index of a matched name becomes the
// enumerator's value. Reordering a table without its enum would silently turn one value into
// another.
constexpr std::string_view kCategoryNames[] = {"Static", "Animated", "Reactive", "Composite", "Tool"};
constexpr std::string_view kDimensionNames[] = {"Strip1D", "Matrix2D"};
// Shares its order with ComputationModelTag; describe_computation_model() also relies on index 0
// being the built-in model and index 1 the Lua one.
constexpr std::string_view kModelNames[] = {"BuiltIn", "Lua"};

}  // namespace

// The span points at an array with static storage, so callers may keep it.
std::span<const std::string_view> enum_names(json::TypeTag<EffectCategory>) { return kCategoryNames; }
std::span<const std::string_view> enum_names(json::TypeTag<EffectDimension>) { return kDimensionNames; }

namespace {

// Reads into a local and moves it to `out` only after success, so a failed read leaves the
// caller's object as it was. The other record readers below follow the same pattern.
json::Status read_author(const json::Value& v, AuthorInfo& out) {
    AuthorInfo author;
    GLOWMERE_JSON_TRY(json::read_record(v, author, record_table(json::type_tag<AuthorInfo>)));
    out = std::move(author);
    return json::ok();
}

// The author object is read on the way, because the metadata table names read_author() as that
// field's reader.
json::Status read_metadata(const json::Value& v, EffectMetadata& out) {
    EffectMetadata m;
    GLOWMERE_JSON_TRY(json::read_record(v, m, record_table(json::type_tag<EffectMetadata>)));
    out = std::move(m);
    return json::ok();
}

json::Status read_category(const json::Value& v, EffectCategory& out) {
    return json::read_enum(v, out, kCategoryNames);
}

// Keeps the order and any duplicates of the input, and accepts an empty array. The first element
// that is not a known name ends the read with that element's error, and `out` stays unchanged.
json::Status read_dimensions(const json::Value& v, std::vector<EffectDimension>& out) {
    if (!v.is_array()) return util::Err(json::invalid_type(v, "a sequence"));
    std::vector<EffectDimension> dimensions;
    dimensions.reserve(v.items().size());
    for (const json::Value& item : v.items()) {
        auto d = visit_layout_dimensions_name(item);
        if (!d) return util::Err(std::move(d).error());
        dimensions.push_back(*d);
    }
    out = std::move(dimensions);
    return json::ok();
}

json::Status read_capabilities(const json::Value& v, EffectCapabilities& out) {
    EffectCapabilities c;
    GLOWMERE_JSON_TRY(json::read_record(v, c, record_table(json::type_tag<EffectCapabilities>)));
    out = std::move(c);
    return json::ok();
}

// `model` names the variant and may stand anywhere in the object; the
// variant's own member is read once the model is known.
json::Status read_computation(const json::Value& v, ComputationModel& out) {
    // For example, ["BuiltIn", "plasma"] gives BuiltInComputation{"plasma"} and ["Lua", "..."]
    // takes the second text as the script.
    if (v.is_array()) {
        // Positional form: [model, text].
        const json::Items items = v.items();
        if (items.empty()) {
            return json::fail("invalid length 0, expected internally tagged enum ComputationModel", v.end());
        }
        // The model is checked before the length, so an unknown model in a one-element array is
        // reported as such and not as a missing text.
        auto tag = visit_computation_model_tag(items[0]);
        if (!tag) return util::Err(std::move(tag).error());
        const bool lua = *tag == ComputationModelTag::Lua;
        const std::string_view name = lua ? "Lua" : "BuiltIn";
        // The reported length counts the elements after the tag: ["Lua"] has one item but none for
        // the variant, hence "length 0".
        if (items.size() < 2) {
            return json::fail(
                "invalid length 0, expected struct variant ComputationModel::" + std::string(name) + " with 1 element",
                v.end());
        }
        std::string text;
        GLOWMERE_JSON_TRY(json::read_value(items[1], text));
        // Checked after the text has been read, so a fault in the second element is reported
        // before a surplus third one. `out` is assigned only once both checks have passed.
        if (items.size() > 2) return json::fail("trailing characters", items[2].begin());
        if (lua) out = LuaComputation{std::move(text)};
        else out = BuiltInComputation{std::move(text)};
        return json::ok();
    }
    if (!v.is_object()) {
        return util::Err(json::invalid_type(v, "internally tagged enum ComputationModel"));
    }
    // Serves only to tell whether a `model` key has been seen. The initial tag value is never
    // acted on, because a missing key returns an error before the tag is used.
    const json::Member* model = nullptr;
    ComputationModelTag tag = ComputationModelTag::BuiltIn;
    // Runs through all members even after a match in order to catch a repeated key: {"model":
    // "Lua", "model": "Lua"} fails at the second key although both values agree.
    for (const json::Member& m : v.members()) {
        if (m.key != "model") continue;
        if (model != nullptr) return json::fail("duplicate field `model`", m.key_end());
        model = &m;
        auto t = visit_computation_model_tag(m.value);
        if (!t) return util::Err(std::move(t).error());
        tag = *t;
    }
    if (model == nullptr) return json::fail("missing field `model`", v.end());

    // The tag has been taken; it is skipped like any other foreign key here.
    if (tag == ComputationModelTag::Lua) {
        // A second pass over the same object, now with the one field this variant needs. Key order
        // therefore does not matter: `source_code` may stand before `model`. An `effect_id` beside
        // a Lua model counts as a foreign key.
        LuaComputation lua;
        GLOWMERE_JSON_TRY(json::read_record(v, "Lua", lua, {json::field("source_code", &LuaComputation::source_code)}));
        out = std::move(lua);
    } else {
        BuiltInComputation builtin;
        GLOWMERE_JSON_TRY(
            json::read_record(v, "BuiltIn", builtin, {json::field("effect_id", &BuiltInComputation::effect_id)}));
        out = std::move(builtin);
    }
    return json::ok();
}

// Adapts a function that returns its result to the status-and-out-parameter shape that a field
// table expects of a custom reader.
json::Status read_parameters(const json::Value& v, std::vector<ParameterDefinition>& out) {
    auto definitions = deserialize_parameter_definitions(v);
    if (!definitions) return util::Err(std::move(definitions).error());
    out = std::move(definitions).value();
    return json::ok();
}

}  // namespace

// Built on the first call and kept until the program ends, so the returned reference stays valid;
// C++ makes the initialisation of a local static thread-safe. The same holds for the tables below.
const json::RecordTable<AuthorInfo>& record_table(json::TypeTag<AuthorInfo>) {
    static const json::RecordTable<AuthorInfo> table{
        "AuthorInfo",
        {
            json::field("name", &AuthorInfo::name),
            json::field("store_id", &AuthorInfo::store_id, json::Presence::Optional),
            json::field("url", &AuthorInfo::url, json::Presence::Optional),
        }};
    return table;
}

// Presence::Required is spelled out for `author` because the custom reader is the argument after
// it. read_author() asks for its own table only when it runs, so the tables do not depend on an
// initialisation order.
const json::RecordTable<EffectMetadata>& record_table(json::TypeTag<EffectMetadata>) {
    static const json::RecordTable<EffectMetadata> table{
        "EffectMetadata",
        {
            json::field("name", &EffectMetadata::name),
            json::field("author", &EffectMetadata::author, json::Presence::Required, read_author),
            json::field("description", &EffectMetadata::description),
            json::field("detailed_description", &EffectMetadata::detailed_description, json::Presence::Optional),
            json::field("version", &EffectMetadata::version),
            json::field("tags", &EffectMetadata::tags),
            json::field("license", &EffectMetadata::license, json::Presence::Optional),
            json::field("preview_image", &EffectMetadata::preview_image, json::Presence::Optional),
            json::field("preview_animation", &EffectMetadata::preview_animation, json::Presence::Optional),
            json::field("created_at", &EffectMetadata::created_at),
            json::field("updated_at", &EffectMetadata::updated_at),
        }};
    return table;
}

// `category` and `dimensions` need custom readers because their texts have to be turned into
// enumerators; the flags and `min_leds` go through the default reading.
const json::RecordTable<EffectCapabilities>& record_table(json::TypeTag<EffectCapabilities>) {
    static const json::RecordTable<EffectCapabilities> table{
        "EffectCapabilities",
        {
            json::field("category", &EffectCapabilities::category, json::Presence::Required, read_category),
            json::field("animated", &EffectCapabilities::animated),
            json::field("audio_reactive", &EffectCapabilities::audio_reactive),
            json::field("composite", &EffectCapabilities::composite),
            json::field("min_leds", &EffectCapabilities::min_leds, json::Presence::Optional),
            json::field("dimensions", &EffectCapabilities::dimensions, json::Presence::Required, read_dimensions),
        }};
    return table;
}

// Root of the read: the four nested members branch into the static readers above, which in turn
// use the smaller tables. A fault at any depth comes back as the status of the whole record.
const json::RecordTable<EffectDefinition>& record_table(json::TypeTag<EffectDefinition>) {
    static const json::RecordTable<EffectDefinition> table{
        "EffectDefinition",
        {
            json::field("hfx_version", &EffectDefinition::hfx_version),
            json::field("id", &EffectDefinition::id),
            json::field("metadata", &EffectDefinition::metadata, json::Presence::Required, read_metadata),
            json::field("parameter", &EffectDefinition::parameter, json::Presence::Required, read_parameters),
            json::field("computation", &EffectDefinition::computation, json::Presence::Required, read_computation),
            json::field("capabilities", &EffectDefinition::capabilities, json::Presence::Required, read_capabilities),
        }};
    return table;
}

// Text for documentation only; it does not steer the reading. It has to be changed by hand
// together with read_computation(), including the array form.
json::VariantDescription describe_computation_model() {
    return {"ComputationModel",
            "an object whose `model` names the variant, beside the variant's own key (also accepted as the array "
            "`[model, text]`)",
            {{std::string(kModelNames[0]), "`effect_id`: string (a built-in effect's id)"},
             {std::string(kModelNames[1]), "`source_code`: string (the Lua script)"}}};
}

std::string json_type_text(json::TypeTag<ComputationModel>) { return json::record_link("ComputationModel"); }

// `model` starts as an empty built-in computation, but that default never reaches the caller: a
// failed read returns the error instead.
json::Result<ComputationModel> deserialize_computation_model(const json::Value& value) {
    ComputationModel model;
    GLOWMERE_JSON_TRY(read_computation(value, model));
    return model;
}

// The cast is valid because a successful index lies within kDimensionNames, which has one entry
// per enumerator.
json::Result<EffectDimension> visit_layout_dimensions_name(const json::Value& value) {
    auto index = json::read_unit_variant(value, kDimensionNames);
    if (!index) return util::Err(std::move(index).error());
    return static_cast<EffectDimension>(*index);
}

// Used for both the array and the object form of a computation, so the two accept the same model
// names.
json::Result<ComputationModelTag> visit_computation_model_tag(const json::Value& value) {
    auto index = json::read_variant_name(value, kModelNames);
    if (!index) return util::Err(std::move(index).error());
    return static_cast<ComputationModelTag>(*index);
}

// All or nothing: a definition is returned only when every part has been read, never a partly
// filled one.
json::Result<EffectDefinition> deserialize_effect_definition(const json::Value& value) {
    EffectDefinition d;
    GLOWMERE_JSON_TRY(json::read_record(value, d, record_table(json::type_tag<EffectDefinition>)));
    return d;
}

// The text is parsed completely before any field is looked at, so a syntax fault near the end
// hides a missing field near the start.
json::Result<EffectDefinition> deserialize_effect_definition(std::string_view text) {
    auto tree = json::parse(text);
    if (!tree) return util::Err(std::move(tree).error());
    return deserialize_effect_definition(*tree);
}

// Flattens the structured error into text; callers that need the position as data should use
// deserialize_effect_definition().
util::Result<EffectDefinition> parse_effect_definition(std::string_view text) {
    auto definition = deserialize_effect_definition(text);
    if (!definition) return util::Err(definition.error().to_string());
    return std::move(definition).value();
}

}  // namespace glowmere::effects
