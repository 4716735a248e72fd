#pragma once

// Where the export writers put their bytes. The file form is buffered and
// backed by a temporary file; tests use an in-memory form.

#include <cstdint>
#include <span>

#include "util/result.hpp"

// `export` is a keyword, so the folder's namespace is `exports`.
namespace glowmere::exports {

class ByteSink {
public:
    virtual ~ByteSink() = default;

    // Appends the bytes. The error is the operating system's text.
    virtual util::Status write(std::span<const std::uint8_t> bytes) = 0;
    // Replaces bytes written earlier at `offset` (a header field that is only
    // known once every frame has been written).
    virtual util::Status overwrite(std::uint64_t offset, std::span<const std::uint8_t> bytes) = 0;
    virtual util::Status flush() = 0;
    // Bytes appended so far.
    virtual std::uint64_t size() const = 0;
};

}  // namespace glowmere::exports
