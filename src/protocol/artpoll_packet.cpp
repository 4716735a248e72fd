/*
 * Writes and reads the ArtPoll and ArtPollReply datagrams byte by byte, with one table of offsets
 * shared by both directions, so that a reply built here reads back as the same fields. Writers
 * start from a zeroed array and fill in the header and fields. On the reading side classify_artnet
 * checks length, ID and OpCode, and read_artpoll_reply depends on that check before it indexes
 * into the datagram.
 */
#include "protocol/artpoll_packet.hpp"

#include <algorithm>

#include <fmt/format.h>

namespace glowmere::protocol {
namespace {

constexpr std::array<std::uint8_t, 8> kArtNetId{'A', 'r', 't', '-', 'N', 'e', 't', 0};

// Field offsets of the ArtPollReply.
enum ReplyOffset : std::size_t {
    // Each offset is the previous one plus the size of what lies between: short_name at 26 with 18
    // bytes puts long_name at 44. Where one name covers several single bytes, the code adds 1 or 2
    // to it, as for sw_macro and sw_remote after kSwVideo. Bytes 197 to 199 and 213 to 238 belong
    // to no field.
    kIpAddress = 10,
    kPort = 14,
    kVersInfoH = 16,
    kNetSwitch = 18,
    kOemHi = 20,
    kUbeaVersion = 22,
    kStatus1 = 23,
    kEstaManLo = 24,
    kShortName = 26,
    kLongName = 44,
    kNodeReport = 108,
    kNumPortsHi = 172,
    kPortTypes = 174,
    kGoodInput = 178,
    kGoodOutput = 182,
    kSwIn = 186,
    kSwOut = 190,
    kSwVideo = 194,
    kStyle = 200,
    kMac = 201,
    kBindIp = 207,
    kBindIndex = 211,
    kStatus2 = 212,
};

// Needs at least ten bytes in `out`. The OpCode goes low byte first, so 0x2100 becomes 00 21.
void put_header(std::span<std::uint8_t> out, std::uint16_t op_code) {
    std::copy(kArtNetId.begin(), kArtNetId.end(), out.begin());
    out[8] = static_cast<std::uint8_t>(op_code & 0xFF);
    out[9] = static_cast<std::uint8_t>(op_code >> 8);
}

// The field's array type gives the byte count; the caller must keep `at` + N within `out`.
template <std::size_t N>
void put(std::span<std::uint8_t> out, std::size_t at, const std::array<std::uint8_t, N>& field) {
    std::copy(field.begin(), field.end(), out.begin() + static_cast<std::ptrdiff_t>(at));
}

// Relies on the caller having checked the datagram's length beforehand.
template <std::size_t N>
void get(std::span<const std::uint8_t> in, std::size_t at, std::array<std::uint8_t, N>& field) {
    std::copy_n(in.begin() + static_cast<std::ptrdiff_t>(at), N, field.begin());
}

}  // namespace

ArtPollPacket build_artpoll() {
    ArtPollPacket packet{};
    put_header(packet, kOpPoll);
    packet[10] = 0;  // ProtVerHi
    packet[11] = kArtNetProtocolVersion;
    packet[12] = 0x00;  // Flags
    packet[13] = 0x80;  // DiagPriority: DpHigh
    return packet;
}

util::Status set_name_field(std::span<std::uint8_t> field, std::string_view text, std::string_view field_name) {
    // Equality is refused too, to keep a zero at the end: an 18-byte field takes at most 17 bytes.
    // A refusal leaves the field as it was.
    if (text.size() >= field.size())
        return util::Err(
            fmt::format("{} of {} bytes does not fit its {}-byte field", field_name, text.size(), field.size()));
    // Clears the whole field first so that no tail of a longer earlier name remains.
    std::fill(field.begin(), field.end(), std::uint8_t{0});
    std::copy(text.begin(), text.end(), field.begin());
    return util::Ok();
}

ArtPollReplyPacket build_artpoll_reply(const ArtPollReply& r) {
    ArtPollReplyPacket p{};
    put_header(p, kOpPollReply);
    put(p, kIpAddress, r.ip_address);
    p[kPort] = static_cast<std::uint8_t>(r.port & 0xFF);  // the one field sent low byte first
    p[kPort + 1] = static_cast<std::uint8_t>(r.port >> 8);
    p[kVersInfoH] = r.vers_info_h;
    p[kVersInfoH + 1] = r.vers_info_l;
    p[kNetSwitch] = r.net_switch;
    p[kNetSwitch + 1] = r.sub_switch;
    p[kOemHi] = static_cast<std::uint8_t>(r.oem >> 8);
    p[kOemHi + 1] = static_cast<std::uint8_t>(r.oem & 0xFF);
    p[kUbeaVersion] = r.ubea_version;
    p[kStatus1] = r.status1;
    // Low byte first here as well, unlike oem and num_ports: 0x1234 is sent as 34 12.
    p[kEstaManLo] = static_cast<std::uint8_t>(r.esta_man & 0xFF);
    p[kEstaManLo + 1] = static_cast<std::uint8_t>(r.esta_man >> 8);
    put(p, kShortName, r.short_name);
    put(p, kLongName, r.long_name);
    put(p, kNodeReport, r.node_report);
    p[kNumPortsHi] = static_cast<std::uint8_t>(r.num_ports >> 8);
    p[kNumPortsHi + 1] = static_cast<std::uint8_t>(r.num_ports & 0xFF);
    put(p, kPortTypes, r.port_types);
    put(p, kGoodInput, r.good_input);
    put(p, kGoodOutput, r.good_output);
    put(p, kSwIn, r.sw_in);
    put(p, kSwOut, r.sw_out);
    p[kSwVideo] = r.sw_video;
    p[kSwVideo + 1] = r.sw_macro;
    p[kSwVideo + 2] = r.sw_remote;
    p[kStyle] = r.style;
    put(p, kMac, r.mac);
    put(p, kBindIp, r.bind_ip);
    p[kBindIndex] = r.bind_index;
    p[kStatus2] = r.status2;
    return p;
}

ArtNetKind classify_artnet(std::span<const std::uint8_t> d) {
    // Guards the reads of ID and OpCode below; the 14-byte minimum applies to every OpCode.
    if (d.size() < kArtPollSize) return ArtNetKind::Invalid;
    if (!std::equal(kArtNetId.begin(), kArtNetId.end(), d.begin())) return ArtNetKind::Invalid;
    const auto op_code = static_cast<std::uint16_t>(d[8] | d[9] << 8);
    switch (op_code) {
        case kOpPoll: return ArtNetKind::Poll;
        case kOpPollReply: return d.size() >= kArtPollReplySize ? ArtNetKind::PollReply : ArtNetKind::Invalid;
        default: return ArtNetKind::Other;
    }
}

bool read_artpoll_reply(std::span<const std::uint8_t> d, ArtPollReply& r) {
    // After this check there are at least 239 bytes, and the highest index read below is 212. On
    // false `r` keeps its old contents.
    if (classify_artnet(d) != ArtNetKind::PollReply) return false;
    get(d, kIpAddress, r.ip_address);
    r.port = static_cast<std::uint16_t>(d[kPort] | d[kPort + 1] << 8);
    r.vers_info_h = d[kVersInfoH];
    r.vers_info_l = d[kVersInfoH + 1];
    r.net_switch = d[kNetSwitch];
    r.sub_switch = d[kNetSwitch + 1];
    r.oem = static_cast<std::uint16_t>(d[kOemHi] << 8 | d[kOemHi + 1]);
    r.ubea_version = d[kUbeaVersion];
    r.status1 = d[kStatus1];
    r.esta_man = static_cast<std::uint16_t>(d[kEstaManLo] | d[kEstaManLo + 1] << 8);
    get(d, kShortName, r.short_name);
    get(d, kLongName, r.long_name);
    get(d, kNodeReport, r.node_report);
    r.num_ports = static_cast<std::uint16_t>(d[kNumPortsHi] << 8 | d[kNumPortsHi + 1]);
    get(d, kPortTypes, r.port_types);
    get(d, kGoodInput, r.good_input);
    get(d, kGoodOutput, r.good_output);
    get(d, kSwIn, r.sw_in);
    get(d, kSwOut, r.sw_out);
    r.sw_video = d[kSwVideo];
    r.sw_macro = d[kSwVideo + 1];
    r.sw_remote = d[kSwVideo + 2];
    r.style = d[kStyle];
    get(d, kMac, r.mac);
    get(d, kBindIp, r.bind_ip);
    r.bind_index = d[kBindIndex];
    r.status2 = d[kStatus2];
    return true;
}

}  // namespace glowmere::protocol
