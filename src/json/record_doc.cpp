#include "json/record_doc.hpp"

#include <cctype>

namespace glowmere::json {

std::string record_link(std::string_view name) {
    // The entry's heading is the name in backticks; its anchor is the name in
    // lower case.
    std::string anchor;
    for (const char c : name) anchor += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return std::string("[`").append(name).append("`](#").append(anchor).append(")");
}

std::string code_text(std::string_view text) { return std::string("`").append(text).append("`"); }

std::string names_text(std::span<const std::string_view> names) {
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) out += i + 1 == names.size() ? " or " : ", ";
        out += '`';
        out += names[i];
        out += '`';
    }
    return out;
}

}  // namespace glowmere::json
