#pragma once

// The guide an assistant reads before it writes a Lua effect script: the
// language basics it needs, the render() contract, the host functions and
// variables, the parameter header, and complete examples. Markdown, English.
// The guide is ui/mcp/script_guide.md, embedded byte for byte at build time;
// every fact in it must match the Lua runtime: the host functions, the frame
// globals, the prelude's math helpers and the "@params:" header reader.

#include <string_view>

namespace glowmere::mcp {

std::string_view script_guide();

}  // namespace glowmere::mcp
