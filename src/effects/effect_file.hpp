#pragma once

// The `.hfx` effect file: one effect definition as indented JSON, UTF-8,
// without a trailing newline.

#include <filesystem>
#include <string>

#include "effects/effect_definition.hpp"
#include "util/result.hpp"

namespace glowmere::effects {

struct EffectFileError {
    enum class Kind {
        Io,       // the file could not be read: `message` is the system's text
        Invalid,  // the content is no effect definition: the reader's text with position
    };
    Kind kind = Kind::Io;
    std::string message;
};

// The file's text exactly as read, and the definition it holds.
struct EffectFileContent {
    std::string text;
    EffectDefinition definition;
};

// Reads the whole file (it must be UTF-8: otherwise an Io error with
// util::kInvalidUtf8Text) and parses it as one effect definition.
util::Result<EffectFileContent, EffectFileError> read_effect_file_content(const std::filesystem::path& path);
util::Result<EffectDefinition, EffectFileError> read_effect_file(const std::filesystem::path& path);

// Builds the whole indented text, then replaces the file in one step (a
// failure leaves any old file untouched). The error is the system's text.
util::Status write_effect_file(const std::filesystem::path& path, const EffectDefinition& definition);

}  // namespace glowmere::effects
