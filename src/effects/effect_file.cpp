/*
 * Turns effect files into definitions and back: reading loads the text under a size limit and then
 * parses it, the reader that returns only a definition goes through the same path and drops the
 * text, and writing serializes into memory before the disk is touched.
 */
#include "effects/effect_file.hpp"

#include <cstdint>

#include "effects/effect_definition_json.hpp"
#include "util/atomic_file.hpp"
#include "util/regular_file.hpp"
#include "util/text_file.hpp"

namespace glowmere::effects {

namespace {

// An effect file holds one definition, Lua source included.
constexpr std::uint64_t kEffectFileLimit = 16 * util::kMiB;

}  // namespace

util::Result<EffectFileContent, EffectFileError> read_effect_file_content(const std::filesystem::path& path) {
    auto text = util::read_utf8_file(path, kEffectFileLimit);
    if (!text) return util::Err(EffectFileError{EffectFileError::Kind::Io, std::move(text).error()});
    auto definition = parse_effect_definition(*text);
    if (!definition) return util::Err(EffectFileError{EffectFileError::Kind::Invalid, std::move(definition).error()});
    // The text is moved out only now, after the parser has read it; moving it earlier would leave
    // the parser a moved-from string.
    return EffectFileContent{std::move(text).value(), std::move(definition).value()};
}

util::Result<EffectDefinition, EffectFileError> read_effect_file(const std::filesystem::path& path) {
    auto content = read_effect_file_content(path);
    if (!content) return util::Err(std::move(content).error());
    return std::move(content->definition);
}

util::Status write_effect_file(const std::filesystem::path& path, const EffectDefinition& definition) {
    std::string text;
    serialize_effect_definition_pretty(definition, text);
    return util::write_file_atomic(path, text);
}

}  // namespace glowmere::effects
