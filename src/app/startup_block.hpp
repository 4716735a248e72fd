#pragma once

// The start-up block on standard error: the version, the data directory and
// the log file, then one line per door as soon as its outcome is known
// (listening where, failed why, or off and which file switches it on), in
// whatever order the doors settle. --quiet leaves the block out, except the
// lines naming a settings file that was read as defaults because it was
// broken: no other line names that file.
//
//   Glowmere Studio 1.0.13
//     data directory   /home/ada/.local/share/com.harlo.glowmerestudio
//     log file         /home/ada/.local/share/com.harlo.glowmerestudio/app.log
//     Art-Net node     listening on 0.0.0.0:6454 (UDP)
//     MCP              off (switch on in /home/ada/.local/share/com.harlo.glowmerestudio/mcp.json)
//     REST             listening on http://127.0.0.1:9848/api
//     OSC              off: /home/.../control.json is invalid (trailing characters at line 1 column 3), defaults used

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "project/settings_file_load.hpp"
#include "util/result.hpp"

namespace glowmere::app {

enum class Door { ArtNet, Mcp, Rest, Osc };
enum class SettingsFile { Control, Mcp };

// The settings file whose `enabled` switches `door` on.
SettingsFile settings_file_of(Door door);

// The lines, without the line feed.
std::string block_header_lines(std::string_view version, const util::Result<std::filesystem::path>& data_dir);
std::string door_listening_line(Door door, std::string_view where);
std::string door_failed_line(Door door, std::string_view reason);
std::string door_off_line(Door door, const project::SettingsFileOutcome& file);

// "http://<host>:<port><path>" and "<host>:<port> (UDP)", an IPv6 host in
// brackets.
std::string http_url(std::string_view host, std::uint16_t port, std::string_view path);
std::string udp_address(std::string_view host, std::uint16_t port);

class StartupBlock {
public:
    // `write_line` gets whole lines ending in '\n'; empty: a block that says
    // nothing (tests that build the application without a program around it).
    StartupBlock(std::function<void(std::string_view)> write_line, bool quiet);

    void header(std::string_view version, const util::Result<std::filesystem::path>& data_dir);
    // How a settings file was read; kept for the door lines of its doors.
    void settings_read(SettingsFile file, project::SettingsFileOutcome outcome);

    void listening(Door door, std::string_view where);
    void failed(Door door, std::string_view reason);
    void off(Door door);

private:
    void write(std::string line, bool even_when_quiet);

    std::function<void(std::string_view)> write_line_;
    bool quiet_;
    std::mutex mutex_;
    std::array<project::SettingsFileOutcome, 2> settings_;
};

}  // namespace glowmere::app
