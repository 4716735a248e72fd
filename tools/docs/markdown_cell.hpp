#pragma once

// Text for a Markdown table cell, shared by the reference writers.

#include <string>
#include <string_view>

namespace glowmere::docs {

// A pipe would end the cell, a line break the row.
inline std::string table_cell(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '|') out += "\\|";
        else if (c == '\n') out += ' ';
        else out += c;
    }
    return out;
}

}  // namespace glowmere::docs
