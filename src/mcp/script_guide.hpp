#pragma once

// The guide an assistant reads before it writes a Lua effect script: the
// language basics it needs, the render() contract, the host functions and
// variables, the parameter header, and complete examples. Markdown, English.

#include <string_view>

namespace glowmere::mcp {

std::string_view script_guide();

}  // namespace glowmere::mcp
