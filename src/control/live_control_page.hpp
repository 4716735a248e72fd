#pragma once

// The "Live Control" page: one self-contained HTML document (style sheet and
// script inline, no external files) that the REST server serves unchanged at
// "/" and "/index.html". It talks only to the REST API of its own origin.
// The page is ui/live_control/index.html, embedded byte for byte at build time.

#include <string_view>

namespace glowmere::control {

std::string_view live_control_page();

}  // namespace glowmere::control
