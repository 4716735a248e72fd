#pragma once

// Runs another program (curl, oscsend, node) with an argument array, never
// through a shell, and collects its output and exit status with a time limit.

#include <chrono>
#include <string>
#include <vector>

namespace glowmere::testing {

struct ProgramResult {
    int status = -1;  // exit status; -1 when it could not start, was killed or timed out
    std::string out;
    std::string err;
};

// The path of `name` found on PATH, or empty.
std::string find_program(const std::string& name);

ProgramResult run_program(const std::vector<std::string>& argv,
                          std::chrono::milliseconds limit = std::chrono::seconds(60));

}  // namespace glowmere::testing
