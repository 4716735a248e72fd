/*
 * Builds the text of the start-up block and hands it to a callback. Free functions turn plain
 * values into labelled lines; the class adds the quiet rule and remembers how each settings file
 * was read. settings_read has to come before off for the same file, because off words its line
 * from the stored outcome. The mutex guards only those outcomes, so the callback can be entered
 * from several threads at once.
 */
#include "app/startup_block.hpp"

#include <fmt/format.h>

#include "platform/data_directory.hpp"

namespace glowmere::app {
namespace {

using FileState = project::SettingsFileOutcome::State;

// Door names padded so that the values line up with the header's.
std::string_view door_label(Door door) {
    switch (door) {
        case Door::ArtNet: return "Art-Net node";
        case Door::Mcp: return "MCP";
        case Door::Rest: return "REST";
        case Door::Osc: return "OSC";
    }
    return "";
}

// Two spaces, a label padded to 16 columns and one space put the value at column 20: "MCP" gets 13
// spaces of padding. A longer label would push its value right, not be cut.
std::string labelled(std::string_view label, std::string_view value) {
    return fmt::format("  {:<16} {}", label, value);
}

std::string host_and_port(std::string_view host, std::uint16_t port) {
    if (host.find(':') != std::string_view::npos) return fmt::format("[{}]:{}", host, port);
    return fmt::format("{}:{}", host, port);
}

bool names_a_broken_file(const project::SettingsFileOutcome& file) {
    return file.state == FileState::Unreadable || file.state == FileState::Invalid;
}

}  // namespace

// REST and OSC share the control file, so one settings_read serves the off lines of both.
SettingsFile settings_file_of(Door door) { return door == Door::Mcp ? SettingsFile::Mcp : SettingsFile::Control; }

std::string block_header_lines(std::string_view version, const util::Result<std::filesystem::path>& data_dir) {
    std::string lines = fmt::format("Glowmere Studio {}\n", version);
    if (!data_dir) {
        lines += labelled("data directory", fmt::format("none ({})", data_dir.error())) + "\n";
        lines += labelled("log file", "none");
        return lines;
    }
    lines += labelled("data directory", data_dir->string()) + "\n";
    lines += labelled("log file", (*data_dir / platform::kLogFileName).string());
    return lines;
}

std::string door_listening_line(Door door, std::string_view where) {
    return labelled(door_label(door), fmt::format("listening on {}", where));
}

std::string door_failed_line(Door door, std::string_view reason) {
    return labelled(door_label(door), fmt::format("not listening: {}", reason));
}

std::string door_off_line(Door door, const project::SettingsFileOutcome& file) {
    const std::string path = file.path.string();
    switch (file.state) {
        case FileState::Unreadable:
            return labelled(door_label(door),
                            fmt::format("off: {} could not be read ({}), defaults used", path, file.reason));
        case FileState::Invalid:
            return labelled(door_label(door), fmt::format("off: {} is invalid ({}), defaults used", path, file.reason));
        case FileState::Missing:
        // Neither state needs an explanation, so both fall through to the plain off lines below.
        case FileState::Read: break;
    }
    if (path.empty()) return labelled(door_label(door), "off");  // no settings file looked at
    return labelled(door_label(door), fmt::format("off (switch on in {})", path));
}

std::string http_url(std::string_view host, std::uint16_t port, std::string_view path) {
    return fmt::format("http://{}{}", host_and_port(host, port), path);
}

std::string udp_address(std::string_view host, std::uint16_t port) { return host_and_port(host, port) + " (UDP)"; }

StartupBlock::StartupBlock(std::function<void(std::string_view)> write_line, bool quiet)
    : write_line_(std::move(write_line)), quiet_(quiet) {}

// An empty callback drops everything, even lines marked even_when_quiet. The line feed is added
// here, so the line builders must not end with one; the header passes through as one call holding
// three lines.
void StartupBlock::write(std::string line, bool even_when_quiet) {
    if (!write_line_ || (quiet_ && !even_when_quiet)) return;
    line += '\n';
    write_line_(line);
}

void StartupBlock::header(std::string_view version, const util::Result<std::filesystem::path>& data_dir) {
    write(block_header_lines(version, data_dir), false);
}

void StartupBlock::settings_read(SettingsFile file, project::SettingsFileOutcome outcome) {
    std::lock_guard lock(mutex_);
    settings_[static_cast<std::size_t>(file)] = std::move(outcome);
}

void StartupBlock::listening(Door door, std::string_view where) { write(door_listening_line(door, where), false); }

void StartupBlock::failed(Door door, std::string_view reason) { write(door_failed_line(door, reason), false); }

void StartupBlock::off(Door door) {
    project::SettingsFileOutcome file;
    {
        // Copied under the lock and written after it, so a slow callback cannot hold up
        // settings_read.
        std::lock_guard lock(mutex_);
        file = settings_[static_cast<std::size_t>(settings_file_of(door))];
    }
    // The same two states that make door_off_line name a broken file also get the line past the
    // quiet flag; keep the two in step.
    write(door_off_line(door, file), names_a_broken_file(file));
}

}  // namespace glowmere::app
