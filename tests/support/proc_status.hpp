#pragma once

// A kernel figure of a running process from /proc/<pid>/status, such as its
// resident memory ("VmRSS") or its peak ("VmHWM"), in KiB; -1 when absent.

#include <sys/types.h>

#include <fstream>
#include <string>

namespace glowmere::testing {

inline long process_status_kib(pid_t pid, const std::string& key) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key + ":", 0) == 0) return std::stol(line.substr(key.size() + 1));
    return -1;
}

}  // namespace glowmere::testing
