/*
 * Encodes frames as TPM2 bytes and predicts how many bytes a stream takes. write_tpm2_frame picks
 * the serial or the network encoder, and no state is kept between frames. tpm2_stream_size has to
 * count the same header, end and packet bytes the encoders emit, so a change to one side needs the
 * matching change to the other.
 */
#include "export/tpm2_stream_writer.hpp"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "export/saturating_math.hpp"

namespace glowmere::exports {
namespace {

std::uint8_t high_byte(std::size_t n) { return static_cast<std::uint8_t>((n >> 8) & 0xFF); }
std::uint8_t low_byte(std::size_t n) { return static_cast<std::uint8_t>(n & 0xFF); }

// Rounds up: 1460 bytes need 1 packet, 1461 need 2, and 0 bytes need none.
std::size_t packets_for(std::size_t n) { return (n + kTpm2NetPayload - 1) / kTpm2NetPayload; }

util::Status write_serial(ByteSink& sink, std::uint64_t i, std::span<const std::uint8_t> frame) {
    const std::size_t n = frame.size();
    if (auto s = check_tpm2_frame_size(Tpm2Form::Serial, i, n); !s) return s;
    // The check above keeps n within the 16-bit length field; 300 bytes are announced as 01 2C.
    const std::array<std::uint8_t, 4> header{0xC9, 0xDA, high_byte(n), low_byte(n)};
    if (auto s = sink.write(header); !s)
        return util::Err(fmt::format("TPM2-Serial Header schreiben fehlgeschlagen: {}", s.error()));
    if (auto s = sink.write(frame); !s)
        return util::Err(fmt::format("TPM2-Serial Frame {} schreiben fehlgeschlagen: {}", i, s.error()));
    static constexpr std::array<std::uint8_t, 1> kEnd{0x36};
    if (auto s = sink.write(kEnd); !s)
        return util::Err(fmt::format("TPM2-Serial Frame-Ende schreiben fehlgeschlagen: {}", s.error()));
    return util::Ok();
}

util::Status write_net(ByteSink& sink, std::uint64_t i, std::span<const std::uint8_t> frame) {
    const std::size_t n = frame.size();
    // An empty frame writes nothing in this form, while the serial form still writes its header
    // and end byte.
    if (n == 0) return util::Ok();
    if (auto s = check_tpm2_frame_size(Tpm2Form::Net, i, n); !s) return s;
    const std::size_t packets = packets_for(n);
    // Packet numbers start at 1, hence the k - 1 in the offset. A frame of 3000 bytes goes out as
    // 1460, 1460 and 80 bytes, numbered 1 to 3 of 3.
    for (std::size_t k = 1; k <= packets; ++k) {
        const std::size_t from = (k - 1) * kTpm2NetPayload;
        const std::size_t m = std::min(kTpm2NetPayload, n - from);
        // Number and count take one byte each, which the 255-packet limit guarantees is enough.
        const std::array<std::uint8_t, 6> header{0x9C, 0xDA, high_byte(m), low_byte(m), low_byte(k), low_byte(packets)};
        if (auto s = sink.write(header); !s)
            return util::Err(
                fmt::format("TPM2.Net Header schreiben fehlgeschlagen (Frame {}, Pkt {}): {}", i, k, s.error()));
        if (auto s = sink.write(frame.subspan(from, m)); !s)
            return util::Err(
                fmt::format("TPM2.Net Payload schreiben fehlgeschlagen (Frame {}, Pkt {}): {}", i, k, s.error()));
    }
    return util::Ok();
}

}  // namespace

// The network limit works out to 255 * 1460 = 372300 bytes; one byte more would need a 256th
// packet.
util::Status check_tpm2_frame_size(Tpm2Form form, std::uint64_t index, std::size_t n) {
    if (form == Tpm2Form::Serial) {
        if (n > kTpm2MaxSerialFrame)
            return util::Err(fmt::format("Frame {} ist {} Byte gross, TPM2 erlaubt max. 65535 Byte/Frame", index, n));
    } else if (const std::size_t packets = packets_for(n); packets > kTpm2NetMaxPackets) {
        return util::Err(fmt::format("Frame {} benoetigt {} Packets, TPM2.Net erlaubt max. 255", index, packets));
    }
    return util::Ok();
}

util::Status write_tpm2_frame(ByteSink& sink, Tpm2Form form, std::uint64_t index, std::span<const std::uint8_t> frame) {
    return form == Tpm2Form::Net ? write_net(sink, index, frame) : write_serial(sink, index, frame);
}

util::Status write_tpm2_stream(ByteSink& sink, bool net, const std::vector<std::vector<std::uint8_t>>& frames) {
    const Tpm2Form form = net ? Tpm2Form::Net : Tpm2Form::Serial;
    for (std::size_t i = 0; i < frames.size(); ++i)
        if (auto s = write_tpm2_frame(sink, form, i, frames[i]); !s) return s;
    return util::Ok();
}

std::uint64_t tpm2_stream_size(Tpm2Form form, std::uint64_t frame_count, std::uint64_t frame_bytes) {
    std::uint64_t per_frame = 0;
    if (form == Tpm2Form::Serial) {
        // Four header bytes plus the end byte, so an empty frame still counts 5.
        per_frame = sat_add(frame_bytes, 5);
    } else if (frame_bytes > 0) {
        // Quotient plus remainder test instead of the rounding addition in packets_for, which
        // could wrap for huge values. 3000 bytes give 3 packets and 3018 bytes.
        const std::uint64_t packets = frame_bytes / kTpm2NetPayload + (frame_bytes % kTpm2NetPayload != 0);
        per_frame = sat_add(frame_bytes, sat_mul(packets, 6));
    }
    return sat_mul(frame_count, per_frame);
}

}  // namespace glowmere::exports
