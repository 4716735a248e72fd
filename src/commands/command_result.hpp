#pragma once

// What a command body gives back: a JSON result (written compact), raw bytes,
// or an error text that goes to the front end unchanged.
//
//   return ok_null();                     // null
//   return ok_text(slot_id);              // a JSON string
//   return ok_json(device);               // any type with a json::write_value overload
//   return ok_bytes(std::move(file));     // answered as bytes
//   return util::Err("Render-Schleife nicht gestartet");

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/value.hpp"
#include "json/writer.hpp"
#include "util/result.hpp"

namespace glowmere::commands {

struct CommandOutput {
    std::string json;                                // compact JSON (when no bytes)
    std::optional<std::vector<std::uint8_t>> bytes;  // a result of kind bytes
};

using CommandResult = util::Result<CommandOutput>;

inline CommandOutput ok_null() { return {"null", std::nullopt}; }
inline CommandOutput ok_text(std::string_view text) {
    std::string out;
    json::append_quoted(out, text);
    return {std::move(out), std::nullopt};
}
template <class T>
CommandOutput ok_json(const T& value) {
    return {json::to_json_text(value, json::Layout::Compact), std::nullopt};
}
// Text that already is compact JSON (a result of kind "JSON text" is a
// string holding JSON: use ok_text for those).
inline CommandOutput ok_raw_json(std::string json_text) { return {std::move(json_text), std::nullopt}; }
inline CommandOutput ok_bytes(std::vector<std::uint8_t> bytes) { return {{}, std::move(bytes)}; }
// Text or null.
inline CommandOutput ok_optional_text(const std::optional<std::string>& text) {
    return text ? ok_text(*text) : ok_null();
}

// A store operation's outcome as the answer: null or a text, else its error
// text unchanged.
inline CommandResult null_or_error(const util::Status& status) {
    if (!status) return util::Err(status.error());
    return ok_null();
}

}  // namespace glowmere::commands
