/*
 * Renders an error as its message followed by the line and column of its position.
 */
#include "json/error.hpp"

namespace glowmere::json {

std::string Error::to_string() const {
    std::string out = message;
    out += " at line ";
    out += std::to_string(position.line);
    out += " column ";
    out += std::to_string(position.column);
    return out;
}

}  // namespace glowmere::json
