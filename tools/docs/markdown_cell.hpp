#pragma once

// Markdown text shared by the reference writers: a table cell, a code span.

#include <algorithm>
#include <cstddef>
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

// Inline code that shows the text as it is, backticks included (the JSON
// layer's texts quote names in them): fenced by a run of backticks longer than
// any inside, with a blank at each end, which Markdown strips, so that a
// backtick at an edge does not join the fence.
inline std::string code_span(std::string_view text) {
    std::size_t longest = 0;
    std::size_t run = 0;
    for (const char c : text) {
        run = c == '`' ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    if (longest == 0) return std::string("`").append(text).append("`");
    const std::string fence(longest + 1, '`');
    return fence + " " + std::string(text) + " " + fence;
}

}  // namespace glowmere::docs
