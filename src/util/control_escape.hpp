#pragma once

// Escapes control characters so that text from outside cannot break a line
// into two (a forged log record) or steer a terminal: LF, CR and TAB become
// `\n`, `\r`, `\t`; every other C0 control, DEL, the C1 controls and the
// Unicode line and paragraph separators become `\u{XX}` (hex code point).
// Everything else, backslashes and invalid UTF-8 bytes included, is kept.

#include <string>
#include <string_view>

namespace glowmere::util {

void append_escaping_controls(std::string& out, std::string_view text);

}  // namespace glowmere::util
