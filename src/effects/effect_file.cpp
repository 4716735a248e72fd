#include "effects/effect_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "effects/effect_definition_json.hpp"
#include "util/atomic_file.hpp"
#include "util/os_error.hpp"
#include "util/unique_fd.hpp"

namespace glowmere::effects {

namespace {

util::Result<std::string> read_whole_file(const std::filesystem::path& path) {
    util::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) return util::Err(util::os_error_text(errno));
    std::string content;
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return util::Err(util::os_error_text(errno));
        }
        if (n == 0) break;
        content.append(buffer, static_cast<std::size_t>(n));
    }
    return content;
}

}  // namespace

util::Result<EffectDefinition, EffectFileError> read_effect_file(const std::filesystem::path& path) {
    auto text = read_whole_file(path);
    if (!text) return util::Err(EffectFileError{EffectFileError::Kind::Io, text.error()});
    auto definition = parse_effect_definition(*text);
    if (!definition) {
        return util::Err(EffectFileError{EffectFileError::Kind::Invalid, definition.error()});
    }
    return std::move(definition).value();
}

util::Status write_effect_file(const std::filesystem::path& path,
                               const EffectDefinition& definition) {
    std::string text;
    serialize_effect_definition_pretty(definition, text);
    return util::write_file_atomic(path, text);
}

}  // namespace glowmere::effects
