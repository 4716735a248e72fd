#pragma once

// ArtPoll and ArtPollReply (Art-Net 4): pure writers and readers. Field names
// are those of the Art-Net standard; multi-byte numbers go as it orders them.
// Every datagram read here is untrusted: readers check its length before
// touching a field and never read past its end.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "util/result.hpp"

namespace glowmere::protocol {

inline constexpr std::size_t kArtNetHeaderSize = 10;  // ID and OpCode
inline constexpr std::size_t kArtPollSize = 14;
inline constexpr std::size_t kArtPollReplySize = 239;
inline constexpr std::uint16_t kOpPoll = 0x2000;
inline constexpr std::uint16_t kOpPollReply = 0x2100;
inline constexpr std::uint8_t kArtNetProtocolVersion = 14;

using ArtPollPacket = std::array<std::uint8_t, kArtPollSize>;
using ArtPollReplyPacket = std::array<std::uint8_t, kArtPollReplySize>;

// The poll a controller broadcasts: protocol 14, Flags 0 (reply only when
// polled, no diagnostics), DiagPriority 0x80 (DpHigh).
ArtPollPacket build_artpoll();

struct ArtPollReply {
    std::array<std::uint8_t, 4> ip_address{};
    std::uint16_t port = 0;
    std::uint8_t vers_info_h = 0;
    std::uint8_t vers_info_l = 0;
    std::uint8_t net_switch = 0;
    std::uint8_t sub_switch = 0;
    std::uint16_t oem = 0;
    std::uint8_t ubea_version = 0;
    std::uint8_t status1 = 0;
    std::uint16_t esta_man = 0;
    std::array<std::uint8_t, 18> short_name{};
    std::array<std::uint8_t, 64> long_name{};
    std::array<std::uint8_t, 64> node_report{};
    std::uint16_t num_ports = 0;
    std::array<std::uint8_t, 4> port_types{};
    std::array<std::uint8_t, 4> good_input{};
    std::array<std::uint8_t, 4> good_output{};
    std::array<std::uint8_t, 4> sw_in{};
    std::array<std::uint8_t, 4> sw_out{};
    std::uint8_t sw_video = 0;
    std::uint8_t sw_macro = 0;
    std::uint8_t sw_remote = 0;
    std::uint8_t style = 0;
    std::array<std::uint8_t, 6> mac{};
    std::array<std::uint8_t, 4> bind_ip{};
    std::uint8_t bind_index = 0;
    std::uint8_t status2 = 0;

    friend bool operator==(const ArtPollReply&, const ArtPollReply&) = default;
};

// Copies a name into a zero-padded field; the standard wants a terminating
// zero, so a text must leave at least one byte free.
// Fails with "<field> of n bytes does not fit its m-byte field".
util::Status set_name_field(std::span<std::uint8_t> field, std::string_view text, std::string_view field_name);

// The 239-byte reply: spare and filler bytes are zero.
ArtPollReplyPacket build_artpoll_reply(const ArtPollReply& reply);

enum class ArtNetKind {
    Invalid,    // not Art-Net, or too short for its OpCode
    Poll,       // at least the 14 bytes of an ArtPoll
    PollReply,  // the whole 239-byte ArtPollReply layout
    Other,      // another OpCode
};

// What a received datagram is; only its length and header are looked at.
ArtNetKind classify_artnet(std::span<const std::uint8_t> datagram);

// The fields of an ArtPollReply; fails (nothing) unless classify_artnet says
// PollReply. Bytes after the 239th are ignored.
bool read_artpoll_reply(std::span<const std::uint8_t> datagram, ArtPollReply& out);

}  // namespace glowmere::protocol
