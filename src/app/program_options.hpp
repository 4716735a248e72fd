#pragma once

// The program's own options and its usage text. Arguments that are not
// options (a project file, a deep link) are left to the command-line
// hand-over of set-up; an argument starting with '-' that no option names
// ends the program with status 2.

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace glowmere::app {

inline constexpr int kUsageExitStatus = 2;

struct ProgramOptions {
    bool stdio = false;                  // --stdio: the JSON-line bridge on standard input and output
    bool quiet = false;                  // --quiet: no start-up block on standard error
    bool help = false;                   // -h, --help
    bool version = false;                // --version
    std::optional<std::string> unknown;  // the first argument that looks like an option but is none
};

// `arguments[0]` is the program path and is skipped.
ProgramOptions parse_program_options(std::span<const std::string> arguments);

// The settings lines the usage shows, each switching one door on.
inline constexpr std::string_view kRestOnExample = R"({"rest": {"enabled": true, "port": 9848}})";
inline constexpr std::string_view kOscOnExample = R"({"osc": {"enabled": true, "port": 9000}})";
inline constexpr std::string_view kMcpOnExample = R"({"enabled": true, "port": 9847})";

// What --help prints: what the program does, its options, this user's data
// directory and log file (as set-up resolves them) and the settings files.
std::string usage_text();
// "Glowmere Studio 1.0.13\n"
std::string version_text();
// "unknown option: <argument>\n" followed by the usage.
std::string unknown_option_text(std::string_view argument);

}  // namespace glowmere::app
