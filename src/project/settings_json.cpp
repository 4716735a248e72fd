/*
 * Converts the control and MCP settings between their structs and JSON text. On reading, a
 * deserialize function goes through read_whole, which parses the text and calls the read_value
 * overload of the type; that overload hands the type's record table to the generic reader. Writing
 * takes the opposite path, from to_json_text to the write_value overloads, which name the keys
 * themselves and must agree with the tables. McpUpdate is only ever read here, so it has a table
 * and a reader but no writer.
 */
#include "project/settings_json.hpp"

#include "json/read.hpp"
#include "json/record.hpp"

namespace glowmere::project {

using json::field;
using json::Presence;

const json::RecordTable<RestConfig>& record_table(json::TypeTag<RestConfig>) {
    // `bind` and `password_hash` may be left out, while `enabled` and `port` carry no such mark. A
    // left-out hash ends up empty, which means that no token is asked.
    static const json::RecordTable<RestConfig> table{
        "RestConfig",
        {
            field("enabled", &RestConfig::enabled),
            field("port", &RestConfig::port),
            field("bind", &RestConfig::bind, Presence::Default),
            field("password_hash", &RestConfig::password_hash, Presence::Default),
        }};
    return table;
}

const json::RecordTable<OscConfig>& record_table(json::TypeTag<OscConfig>) {
    static const json::RecordTable<OscConfig> table{"OscConfig",
                                                    {
                                                        field("enabled", &OscConfig::enabled),
                                                        field("port", &OscConfig::port),
                                                        field("bind", &OscConfig::bind, Presence::Default),
                                                    }};
    return table;
}

const json::RecordTable<ControlConfig>& record_table(json::TypeTag<ControlConfig>) {
    // Both halves may be left out, so a control.json that sets up only `osc` is still accepted.
    static const json::RecordTable<ControlConfig> table{"ControlConfig",
                                                        {
                                                            field("rest", &ControlConfig::rest, Presence::Default),
                                                            field("osc", &ControlConfig::osc, Presence::Default),
                                                        }};
    return table;
}

const json::RecordTable<McpConfig>& record_table(json::TypeTag<McpConfig>) {
    static const json::RecordTable<McpConfig> table{
        "McpConfig",
        {
            field("enabled", &McpConfig::enabled),
            field("port", &McpConfig::port),
            field("password_hash", &McpConfig::password_hash, Presence::Default),
        }};
    return table;
}

const json::RecordTable<McpUpdate>& record_table(json::TypeTag<McpUpdate>) {
    // Optional keeps a key that was not given apart from one given as false or "".
    // apply_mcp_update depends on this: no `password` keeps the hash, an empty one removes it.
    static const json::RecordTable<McpUpdate> table{"McpUpdate",
                                                    {
                                                        field("enabled", &McpUpdate::enabled, Presence::Optional),
                                                        field("port", &McpUpdate::port, Presence::Optional),
                                                        field("password", &McpUpdate::password, Presence::Optional),
                                                    }};
    return table;
}

json::Status read_value(const json::Value& v, RestConfig& out) {
    return json::read_record(v, out, record_table(json::type_tag<RestConfig>));
}

json::Status read_value(const json::Value& v, OscConfig& out) {
    return json::read_record(v, out, record_table(json::type_tag<OscConfig>));
}

json::Status read_value(const json::Value& v, ControlConfig& out) {
    return json::read_record(v, out, record_table(json::type_tag<ControlConfig>));
}

json::Status read_value(const json::Value& v, McpConfig& out) {
    return json::read_record(v, out, record_table(json::type_tag<McpConfig>));
}

// The array form has no keys, just values by position. `[true, 9847]` has two items and fails here
// with "invalid length 2, expected struct McpUpdate with 3 elements", while the object
// `{"enabled": true}` passes on to read_record. Longer arrays and values of other kinds also go on
// to read_record, which judges them.
json::Status read_value(const json::Value& v, McpUpdate& out) {
    // Every key may be left out of the object form, none of the array form.
    if (v.is_array() && v.items().size() < 3)
        return json::fail(
            "invalid length " + std::to_string(v.items().size()) + ", expected struct McpUpdate with 3 elements",
            v.end());
    return json::read_record(v, out, record_table(json::type_tag<McpUpdate>));
}

namespace {

// `T` can't be deduced from the text, so callers name it. The type needs a read_value overload of
// its own, which the lambda selects through `out`. The structured JSON error is flattened to text
// here, position included, because the callers return a plain string error.
template <class T>
util::Result<T> read_whole(std::string_view text) {
    auto r = json::read_text<T>(text, [](const json::Value& v, T& out) { return read_value(v, out); });
    if (!r) return util::Err(r.error().to_string());
    return std::move(r).value();
}

}  // namespace

// Text in and a Result out is the shape load_settings_file expects of its `deserialize` argument.
util::Result<ControlConfig> deserialize_control_config(std::string_view text) {
    return read_whole<ControlConfig>(text);
}
util::Result<McpConfig> deserialize_mcp_config(std::string_view text) { return read_whole<McpConfig>(text); }
util::Result<McpUpdate> deserialize_mcp_update(std::string_view text) { return read_whole<McpUpdate>(text); }

// The hash is written as stored, so that reading the file back gives an equal record.
void write_value(json::Writer& w, const RestConfig& r) {
    w.begin_object()
        .member("enabled", r.enabled)
        .member("port", r.port)
        .member("bind", r.bind)
        .member("password_hash", r.password_hash)
        .end_object();
}

void write_value(json::Writer& w, const OscConfig& o) {
    w.begin_object().member("enabled", o.enabled).member("port", o.port).member("bind", o.bind).end_object();
}

// `rest` and `osc` become nested objects, each written by its own overload above.
void write_value(json::Writer& w, const ControlConfig& c) {
    w.begin_object().member("rest", c.rest).member("osc", c.osc).end_object();
}

// Contains the hash, so this form is meant for the settings file; commands answer with McpStatus,
// which tells only whether a password is set.
void write_value(json::Writer& w, const McpConfig& m) {
    w.begin_object()
        .member("enabled", m.enabled)
        .member("port", m.port)
        .member("password_hash", m.password_hash)
        .end_object();
}

// For a default config the text holds port 9848 under `rest` and port 9000 under `osc`.
std::string serialize_control_config(const ControlConfig& config) {
    return json::to_json_text(config, json::Layout::Indented);
}

std::string serialize_mcp_config(const McpConfig& config) { return json::to_json_text(config, json::Layout::Indented); }

}  // namespace glowmere::project
