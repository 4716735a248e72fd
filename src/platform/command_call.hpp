#pragma once

// A named command call from the front end, as the shell hands it to the
// application's command handler, and the answer that goes back.

#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "json/value.hpp"

namespace glowmere::platform {

struct CommandReply {
    enum class Kind { Ok, OkBytes, Error };
    Kind kind = Kind::Ok;
    std::string json;                 // Ok: the result; Error: the rejection value (compact JSON)
    std::vector<std::uint8_t> bytes;  // OkBytes

    static CommandReply ok(std::string json_text) { return {Kind::Ok, std::move(json_text), {}}; }
    static CommandReply ok_bytes(std::vector<std::uint8_t> data) { return {Kind::OkBytes, {}, std::move(data)}; }
    static CommandReply error(std::string json_text) { return {Kind::Error, std::move(json_text), {}}; }
    // A rejection whose value is `text` as a JSON string.
    static CommandReply error_text(std::string_view text);
};

// Answers the call. Called exactly once, from any thread.
using Responder = std::function<void(CommandReply)>;

// The call's arguments: a JSON value (normally an object) or a raw byte body.
using CommandPayload = std::variant<json::Value, std::vector<std::uint8_t>>;

struct CommandCall {
    std::string name;
    CommandPayload payload;
    Responder respond;
};

// The application's command handler: false when it does not know the name
// (the shell then rejects the call itself). When it returns true it has
// answered the call or will answer it later.
using CommandHandler = std::function<bool(CommandCall&)>;

// The shell's own rejection of a name no handler knows.
std::string unknown_command_text(std::string_view name);

}  // namespace glowmere::platform
