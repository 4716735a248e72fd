#pragma once

// Runs Wireshark's dissectors (through tshark) over UDP datagrams written to
// a capture file, so tests can check what a real peer's parser makes of our
// packets: recognised protocols, decoded fields and malformed flags.

#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include "support/pcap_writer.hpp"

namespace glowmere::test {

inline std::string find_tshark() {
    for (const char* path : {"/usr/bin/tshark", "/usr/local/bin/tshark"})
        if (::access(path, X_OK) == 0) return path;
    return {};
}

// Standard output of a shell command.
inline std::string run_command(const std::string& command) {
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return output;
    std::array<char, 4096> buffer{};
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) output.append(buffer.data(), n);
    ::pclose(pipe);
    return output;
}

// A capture saved to a temporary file for the life of the object.
class TsharkCapture {
public:
    TsharkCapture(const PcapWriter& pcap, const std::string& tshark) : tshark_(tshark) {
        static int counter = 0;
        path_ = (std::filesystem::temp_directory_path() /
                 ("glowmere_dissect_" + std::to_string(::getpid()) + "_" + std::to_string(counter++) + ".pcap"))
                    .string();
        pcap.save(path_);
    }
    ~TsharkCapture() {
        std::error_code ec;
        std::filesystem::remove(path_, ec);
    }
    TsharkCapture(const TsharkCapture&) = delete;
    TsharkCapture& operator=(const TsharkCapture&) = delete;

    // One line per frame with the given fields (-e ...), tab-separated.
    std::string fields(const std::string& field_options) const {
        return run_command(tshark_ + " -r " + path_ + " -T fields -E separator=/t " + field_options + " 2>/dev/null");
    }
    // The full dissection of the frames that are malformed or carry a
    // warning; empty when there are none.
    std::string flagged() const {
        return run_command(tshark_ + " -r " + path_ +
                           " -Y '_ws.malformed || _ws.expert.severity >= warning' -V 2>/dev/null");
    }
    std::string verbose() const { return run_command(tshark_ + " -r " + path_ + " -V 2>/dev/null"); }

private:
    std::string tshark_;
    std::string path_;
};

}  // namespace glowmere::test
