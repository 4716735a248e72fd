#pragma once

// TPM2 stream files: in the serial form one TPM2 data frame per frame
// (C9 DA, length, data, 36), in the network form the TPM2.net packets a frame
// would travel in (9C DA, length, packet number, packet count, data), at most
// 1460 data bytes each. No file header; numbers are big-endian.

#include <cstdint>
#include <span>
#include <vector>

#include "export/byte_sink.hpp"

namespace glowmere::exports {

enum class Tpm2Form : std::uint8_t { Serial, Net };

inline constexpr std::size_t kTpm2MaxSerialFrame = 65535;
inline constexpr std::size_t kTpm2NetPayload = 1460;
inline constexpr std::size_t kTpm2NetMaxPackets = 255;

// The size limit of one frame in the given form, with the writer's text.
util::Status check_tpm2_frame_size(Tpm2Form form, std::uint64_t index, std::size_t frame_bytes);

// Writes frame `index` (counted from 0, for the error texts) in the given
// form. The size limits are checked before anything of the frame is written.
util::Status write_tpm2_frame(ByteSink& sink, Tpm2Form form, std::uint64_t index, std::span<const std::uint8_t> frame);

// Every frame in order; stops at the first error, earlier frames stay written.
util::Status write_tpm2_stream(ByteSink& sink, bool net, const std::vector<std::vector<std::uint8_t>>& frames);

// Bytes the stream of `frame_count` frames of `frame_bytes` each takes, saturating.
std::uint64_t tpm2_stream_size(Tpm2Form form, std::uint64_t frame_count, std::uint64_t frame_bytes);

}  // namespace glowmere::exports
