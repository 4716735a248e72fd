/*
 * Builds the texts used to reject a command call.
 */
#include "platform/command_call.hpp"

#include <fmt/format.h>

#include "json/writer.hpp"

namespace glowmere::platform {

CommandReply CommandReply::error_text(std::string_view text) {
    // error() takes finished JSON, so the plain text is first turned into a JSON string: no such
    // file becomes "no such file", quotes included.
    std::string out;
    json::append_quoted(out, text);
    return error(std::move(out));
}

std::string unknown_command_text(std::string_view name) { return fmt::format("unknown command `{}`", name); }

}  // namespace glowmere::platform
