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

// Reads the whole file and parses it as one effect definition.
util::Result<EffectDefinition, EffectFileError> read_effect_file(const std::filesystem::path& path);

// Builds the whole indented text, then replaces the file in one step (a
// failure leaves any old file untouched). The error is the system's text.
util::Status write_effect_file(const std::filesystem::path& path,
                               const EffectDefinition& definition);

}  // namespace glowmere::effects
