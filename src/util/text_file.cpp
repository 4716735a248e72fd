/*
 * Reads a size-limited regular file and checks its UTF-8 afterwards, passing read errors through
 * unchanged and returning no partial text.
 */
#include "util/text_file.hpp"

#include "util/regular_file.hpp"
#include "util/utf8.hpp"

namespace glowmere::util {

Result<std::string> read_utf8_file(const std::filesystem::path& path, std::uint64_t limit) {
    auto text = read_regular_file(path, limit);
    if (!text) return text;
    if (!is_valid_utf8(*text)) return Err(std::string(kInvalidUtf8Text));
    return text;
}

}  // namespace glowmere::util
