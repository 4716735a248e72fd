#pragma once

// The set-up routine the shell runs once before its event loop: log file
// (and the start-up block's header), menu, render loop, ArtPoll responder,
// MCP and remote-control settings, command-line hand-over, application
// state, start-up task, state registration and the deep-link listener, in
// this order. Only the menu steps can fail it.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "effects/effect_registry.hpp"
#include "platform/headless_shell.hpp"
#include "platform/menu.hpp"
#include "platform/stderr_writer.hpp"
#include "platform/subsystems.hpp"
#include "platform/task_pool.hpp"
#include "util/result.hpp"

namespace glowmere::app {

struct SetupOptions {
    std::vector<std::string> arguments;  // the process's arguments, the program path first
    platform::TaskPool* pool = nullptr;  // the async task pool (required)
    // Where the render loop and every later thread register (required).
    std::shared_ptr<platform::Subsystems> subsystems;
    // Builds the menu bar; the application menu when empty. Tests inject a
    // menu that cannot be built.
    std::function<util::Result<platform::MenuBar>()> build_menu;
    // Standard error for WARN and ERROR lines and the start-up block; none:
    // neither (tests that build the application in their own process).
    std::shared_ptr<platform::StderrWriter> stderr_writer;
    bool quiet = false;  // no start-up block
};

util::Status setup_app(const std::shared_ptr<platform::HeadlessShell>& shell, effects::EffectRegistry registry,
                       SetupOptions options);

}  // namespace glowmere::app
