/*
 * Turns the argument list into flags and builds the texts that answer help, version and
 * unknown-option requests. Parsing only records what it saw; printing and exit codes are left to
 * the caller. The usage text looks up the data directory on each call, so it shows this user's
 * real paths, and the unknown-option text ends with that same usage.
 */
#include "app/program_options.hpp"

#include <fmt/format.h>

#include "app/app_config.hpp"
#include "platform/data_directory.hpp"
#include "project/settings_store.hpp"

namespace glowmere::app {
namespace {

// The data directory and the log file lines: where they are, or why there
// is none.
std::string files_text() {
    auto dir = platform::app_data_dir();
    // A missing directory is not an error here: its reason becomes part of the text, so help still
    // prints. Both variants end in a newline because the {2} slot in the usage adds none.
    if (!dir)
        return fmt::format("  data directory   none ({}): no log file, settings read from the working directory\n",
                           dir.error());
    return fmt::format("  data directory   {}\n  log file         {}\n", dir->string(),
                       (*dir / platform::kLogFileName).string());
}

}  // namespace

ProgramOptions parse_program_options(std::span<const std::string> arguments) {
    ProgramOptions options;
    // Starting at 1 skips the program path and also makes an empty list yield the defaults.
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Matching is exact, so "--stdio=1" or a lone "-" lands in unknown. With "-x --quiet -y",
        // unknown stays "-x" and quiet is still set.
        if (argument == "--stdio") options.stdio = true;
        else if (argument == "--quiet") options.quiet = true;
        else if (argument == "--help" || argument == "-h") options.help = true;
        else if (argument == "--version") options.version = true;
        else if (argument.starts_with('-') && !options.unknown) options.unknown = argument;
    }
    return options;
}

std::string usage_text() {
    // Placeholders are numbered by argument position, so inserting an argument shifts the later
    // ones. The JSON examples come in as arguments because their braces would otherwise be parsed
    // as placeholders.
    return fmt::format(
        "Usage: glowmere [--stdio] [--quiet] [PROJECT.glowmere] [glowmere://LINK]\n"
        "       glowmere --help | --version\n"
        "\n"
        "{0} {1} renders LED pixel effects (built-in and Lua scripts, live\n"
        "or along a timeline) and streams them to LED controllers over Art-Net, sACN\n"
        "and TPM2.net. It runs headless until SIGINT or SIGTERM. At start it says on\n"
        "standard error where its files are and where each remote door listens.\n"
        "\n"
        "Options:\n"
        "  --stdio          read one JSON command per line on standard input and answer\n"
        "                   on standard output; end of input ends the program\n"
        "  --quiet          leave out the start-up block (warnings and errors still go to\n"
        "                   standard error)\n"
        "  -h, --help       show this text and exit\n"
        "  --version        print the version and exit\n"
        "\n"
        "Files of this user (the settings files sit in the data directory and are\n"
        "read once at start):\n"
        "{2}"
        "  {3}     switches REST and OSC on, e.g.\n"
        "                     REST: {5}\n"
        "                     OSC:  {6}\n"
        "  {4}         switches the MCP server on, e.g.\n"
        "                     MCP:  {7}\n"
        "\n"
        "More: README.md (running, the bridge, REST, OSC, MCP) and docs/commands.md\n"
        "(every command with its arguments).\n",
        kProductName, kAppVersion, files_text(), project::kControlConfigFileName, project::kMcpConfigFileName,
        kRestOnExample, kOscOnExample, kMcpOnExample);
}

std::string version_text() { return fmt::format("{} {}\n", kProductName, kAppVersion); }

std::string unknown_option_text(std::string_view argument) {
    return fmt::format("unknown option: {}\n", argument) + usage_text();
}

}  // namespace glowmere::app
