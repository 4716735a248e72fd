#pragma once

// The program: builds the effect registry, the shell with its command
// dispatcher, the application configuration (on a thread with an 8 MiB
// stack), runs set-up and then the event loop. Never returns.
//
// Event loop: with --stdio the stdio bridge reads standard input until its
// end, then the process ends with status 0; without it the loop waits for
// SIGINT or SIGTERM, which end the process with status 0 (in both modes).
// A set-up failure panics with "Fehler beim Starten der Anwendung" (status 101).

#include <functional>
#include <string>
#include <vector>

#include "platform/menu.hpp"
#include "util/result.hpp"

namespace glowmere::app {

[[noreturn]] void run(int argc, char** argv);

struct RunOptions {
    std::vector<std::string> arguments;  // the program path first
    // Replaces the application menu (tests inject one that cannot be built).
    std::function<util::Result<platform::MenuBar>()> build_menu;
};
[[noreturn]] void run_with(RunOptions options);

}  // namespace glowmere::app
