/*
 * Builds the whole capture in memory: the constructor lays down the global header, add_udp appends
 * one complete record per datagram, and save writes the bytes gathered so far. Capture header
 * fields are little-endian and packet fields big-endian, so each has its own put helper. Saving
 * changes nothing, so more datagrams can be added and saved again.
 */
#pragma once

// A classic pcap file (Ethernet link type) of IPv4/UDP datagrams, for feeding
// packets to tshark's dissectors without any traffic.

#include <array>
#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

namespace glowmere::test {

class PcapWriter {
public:
    PcapWriter() {
        put32le(file_, 0xA1B2C3D4);
        append(file_, {2, 0, 4, 0});  // version 2.4
        put32le(file_, 0);            // time zone
        put32le(file_, 0);            // sigfigs
        put32le(file_, 65535);        // snap length
        put32le(file_, 1);            // Ethernet
    }

    void add_udp(std::array<std::uint8_t, 4> src_ip, std::array<std::uint8_t, 4> dst_ip, std::uint16_t src_port,
                 std::uint16_t dst_port, const std::uint8_t* payload, std::size_t size) {
        Bytes frame{0x02, 0, 0, 0, 0, 2, 0x02, 0, 0, 0, 0, 1, 0x08, 0x00};  // Ethernet II, IPv4
        Bytes ip{0x45, 0};
        // Total length counts the 20-byte IP header, the 8-byte UDP header and the payload: 4
        // payload bytes give 32. The field has 16 bits, so a payload above 65507 bytes would wrap
        // it.
        put16be(ip, static_cast<std::uint16_t>(20 + 8 + size));
        put16be(ip, static_cast<std::uint16_t>(++ip_id_));
        append(ip, {0x40, 0x00, 64, 17, 0, 0});
        for (auto b : src_ip) ip.push_back(b);
        for (auto b : dst_ip) ip.push_back(b);
        // The checksum is summed while its own two bytes, 10 and 11, are still zero, so this must
        // come after the addresses and before those bytes are filled in. Folding repeats because
        // adding the carry can carry again: 0x2FFFF becomes 0x10001, then 0x0002.
        std::uint32_t sum = 0;
        for (std::size_t i = 0; i < ip.size(); i += 2) sum += static_cast<std::uint32_t>(ip[i] << 8 | ip[i + 1]);
        while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
        ip[10] = static_cast<std::uint8_t>(~sum >> 8);
        ip[11] = static_cast<std::uint8_t>(~sum & 0xFF);
        for (auto b : ip) frame.push_back(b);
        put16be(frame, src_port);
        put16be(frame, dst_port);
        put16be(frame, static_cast<std::uint16_t>(8 + size));
        put16be(frame, 0);  // no UDP checksum
        frame.insert(frame.end(), payload, payload + size);

        // Each datagram is stamped one second after the one before, so captures are the same on
        // every run.
        put32le(file_, 1700000000u + count_);  // seconds
        put32le(file_, 0);                     // microseconds
        // Captured and original length are equal because frames are stored whole.
        put32le(file_, static_cast<std::uint32_t>(frame.size()));
        put32le(file_, static_cast<std::uint32_t>(frame.size()));
        file_.insert(file_.end(), frame.begin(), frame.end());
        ++count_;
    }

    int count() const { return count_; }
    void save(const std::string& path) const {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(file_.data()), static_cast<std::streamsize>(file_.size()));
    }

private:
    using Bytes = std::vector<std::uint8_t>;
    // Byte by byte: g++ 12 warns falsely about inserted initializer lists.
    static void append(Bytes& out, std::initializer_list<std::uint8_t> bytes) {
        for (auto b : bytes) out.push_back(b);
    }
    static void put16be(Bytes& out, std::uint16_t v) {
        out.push_back(static_cast<std::uint8_t>(v >> 8));
        out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    }
    static void put32le(Bytes& out, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }

    Bytes file_;
    int count_ = 0;
    int ip_id_ = 0;
};

}  // namespace glowmere::test
