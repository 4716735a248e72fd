// Writers of the effect definition document (text forms and generic-value form).
#include <variant>

#include "effects/effect_definition_json.hpp"
#include "effects/parameter_definition_json.hpp"

namespace glowmere::effects {

namespace {

// The overloads in this unnamed namespace are called directly by the code below.
// Argument-dependent lookup from inside the json templates does not reach into an unnamed
// namespace.
void write_value(json::Writer& w, EffectDimension dimension) { w.string(effect_dimension_name(dimension)); }

void write_value(json::Writer& w, const AuthorInfo& author) {
    w.begin_object()
        .member("name", author.name)
        .member("store_id", author.store_id)
        .member("url", author.url)
        .end_object();
}

void write_value(json::Writer& w, const EffectMetadata& m) {
    w.begin_object().member("name", m.name);
    // Key and value are written separately so that the local overload for AuthorInfo can be
    // called; member() could not find it. The key has to be followed by exactly one value.
    w.key("author");
    write_value(w, m.author);
    w.member("description", m.description)
        .member("detailed_description", m.detailed_description)
        .member("version", m.version)
        .member("tags", m.tags)
        .member("license", m.license)
        .member("preview_image", m.preview_image)
        .member("preview_animation", m.preview_animation)
        .member("created_at", m.created_at)
        .member("updated_at", m.updated_at)
        .end_object();
}

void write_value(json::Writer& w, const ComputationModel& computation) {
    // `model` always comes first.
    w.begin_object().member("model", computation_model_name(computation));
    // Two alternatives are assumed. With a third one in the variant, the else branch would make
    // std::get throw std::bad_variant_access, so a new model needs its own branch here and in
    // effect_definition_to_json_value().
    if (const auto* builtin = std::get_if<BuiltInComputation>(&computation)) {
        w.member("effect_id", builtin->effect_id);
    } else {
        w.member("source_code", std::get<LuaComputation>(computation).source_code);
    }
    w.end_object();
}

void write_value(json::Writer& w, const EffectCapabilities& c) {
    w.begin_object()
        .member("category", effect_category_name(c.category))
        .member("animated", c.animated)
        .member("audio_reactive", c.audio_reactive)
        .member("composite", c.composite)
        .member("min_leds", c.min_leds);
    // The array is opened and closed even without entries, so an empty list appears as [] and the
    // member is still present, as the reader's table requires.
    w.key("dimensions").begin_array();
    for (EffectDimension d : c.dimensions) write_value(w, d);
    w.end_array().end_object();
}

// Copies the characters, so the tree does not depend on the definition it was made from.
json::Value text(std::string_view s) { return json::Value::string(std::string(s)); }
// Absence becomes an explicit null, while an empty string stays an empty string.
json::Value optional_text(const std::optional<std::string>& s) {
    return s ? json::Value::string(*s) : json::Value::null();
}

}  // namespace

// Declared in the header and outside the unnamed namespace, which lets json::to_json_text() find
// it for both text forms below.
void write_value(json::Writer& w, const EffectDefinition& d) {
    w.begin_object().member("hfx_version", d.hfx_version).member("id", d.id);
    w.key("metadata");
    write_value(w, d.metadata);
    // Goes through member(), unlike its neighbours, because the writing of parameter definitions
    // is not local to this file.
    w.member("parameter", d.parameter);
    w.key("computation");
    write_value(w, d.computation);
    w.key("capabilities");
    write_value(w, d.capabilities);
    w.end_object();
}

// The layout is that of the writer passed in: despite the name, a compact writer gives compact
// text. The overload below fixes the indented layout itself.
void serialize_effect_definition_pretty(json::Writer& w, const EffectDefinition& definition) {
    write_value(w, definition);
}

void serialize_effect_definition_pretty(const EffectDefinition& definition, std::string& out) {
    json::Writer w(out, json::Layout::Indented);
    write_value(w, definition);
}

std::string effect_definition_to_pretty_json(const EffectDefinition& definition) {
    return json::to_json_text(definition, json::Layout::Indented);
}

std::string effect_definition_to_compact_json(const EffectDefinition& definition) {
    return json::to_json_text(definition, json::Layout::Compact);
}

// Repeats the structure of write_value() as a tree, so a new member has to be added in both.
// Children are completed first and then moved into their parent; a moved-from local must not be
// used again.
json::Value effect_definition_to_json_value(const EffectDefinition& d) {
    const EffectMetadata& m = d.metadata;
    json::Value author = json::Value::object();
    author.set("name", text(m.author.name));
    author.set("store_id", optional_text(m.author.store_id));
    author.set("url", optional_text(m.author.url));

    json::Value tags = json::Value::array();
    for (const std::string& tag : m.tags) tags.push_back(text(tag));

    json::Value metadata = json::Value::object();
    metadata.set("name", text(m.name));
    metadata.set("author", std::move(author));
    metadata.set("description", text(m.description));
    metadata.set("detailed_description", optional_text(m.detailed_description));
    metadata.set("version", text(m.version));
    metadata.set("tags", std::move(tags));
    metadata.set("license", optional_text(m.license));
    metadata.set("preview_image", optional_text(m.preview_image));
    metadata.set("preview_animation", optional_text(m.preview_animation));
    metadata.set("created_at", text(m.created_at));
    metadata.set("updated_at", text(m.updated_at));

    // List order is kept, and an empty parameter list still yields an empty array.
    json::Value parameters = json::Value::array();
    for (const ParameterDefinition& p : d.parameter) {
        parameters.push_back(parameter_definition_to_json_value(p));
    }

    // Setting `model` first does not put it first in the output: with keys in byte order,
    // `effect_id` comes before `model`, and `model` before `source_code`. The reader copes because
    // it searches the whole object for `model`.
    json::Value computation = json::Value::object();
    computation.set("model", text(computation_model_name(d.computation)));
    if (const auto* builtin = std::get_if<BuiltInComputation>(&d.computation)) {
        computation.set("effect_id", text(builtin->effect_id));
    } else {
        computation.set("source_code", text(std::get<LuaComputation>(d.computation).source_code));
    }

    const EffectCapabilities& c = d.capabilities;
    json::Value dimensions = json::Value::array();
    for (EffectDimension dim : c.dimensions) dimensions.push_back(text(effect_dimension_name(dim)));
    json::Value capabilities = json::Value::object();
    capabilities.set("category", text(effect_category_name(c.category)));
    capabilities.set("animated", json::Value::boolean(c.animated));
    capabilities.set("audio_reactive", json::Value::boolean(c.audio_reactive));
    capabilities.set("composite", json::Value::boolean(c.composite));
    // A minimum of 0 stays the number 0; only a missing value becomes null.
    capabilities.set("min_leds", c.min_leds ? json::Value::unsigned_integer(*c.min_leds) : json::Value::null());
    capabilities.set("dimensions", std::move(dimensions));

    // Assembled last, once all nested values are complete, because the moves below empty the
    // locals.
    json::Value v = json::Value::object();
    v.set("hfx_version", text(d.hfx_version));
    v.set("id", text(d.id));
    v.set("metadata", std::move(metadata));
    v.set("parameter", std::move(parameters));
    v.set("computation", std::move(computation));
    v.set("capabilities", std::move(capabilities));
    return v;
}

}  // namespace glowmere::effects
