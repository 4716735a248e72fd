#pragma once

// The program: builds the effect registry, the shell with its command
// dispatcher, the application configuration (on a thread with an 8 MiB
// stack), runs set-up and then the event loop. Returns main's exit status.
// --help and --version print and return 0 before anything starts; an unknown
// option returns 2 after the usage on standard error (program_options.hpp).
//
// Event loop: with --stdio the stdio bridge reads standard input until its
// end; without it the loop waits for SIGINT or SIGTERM, which also end the
// --stdio loop. Then every subsystem is stopped, the last started first (the
// render loop gets Shutdown and is joined), and run returns 0.
// A set-up failure panics with "Fehler beim Starten der Anwendung" (status 101).

#include <functional>
#include <string>
#include <vector>

#include "platform/menu.hpp"
#include "util/result.hpp"

namespace glowmere::app {

int run(int argc, char** argv);

struct RunOptions {
    std::vector<std::string> arguments;  // the program path first
    // Replaces the application menu (tests inject one that cannot be built).
    std::function<util::Result<platform::MenuBar>()> build_menu;
};
int run_with(RunOptions options);

}  // namespace glowmere::app
