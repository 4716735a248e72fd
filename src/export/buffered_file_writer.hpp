#pragma once

// A ByteSink over an open file descriptor with an 8192-byte buffer: small
// writes (a header field, a 6-byte packet head) cost no system call each.

#include <array>
#include <cstddef>
#include <cstdint>

#include "export/byte_sink.hpp"

namespace glowmere::exports {

inline constexpr std::size_t kExportBufferSize = 8192;

class BufferedFileWriter final : public ByteSink {
public:
    explicit BufferedFileWriter(int fd) : fd_(fd) {}

    util::Status write(std::span<const std::uint8_t> bytes) override;
    util::Status overwrite(std::uint64_t offset, std::span<const std::uint8_t> bytes) override;
    util::Status flush() override;
    std::uint64_t size() const override { return size_; }

private:
    int fd_;
    std::size_t used_ = 0;
    std::uint64_t size_ = 0;
    std::array<std::uint8_t, kExportBufferSize> buffer_{};
};

}  // namespace glowmere::exports
