#pragma once

// Where one README section's examples run: a private network namespace (so
// the documented fixed ports are free and nothing leaves it) with loopback up
// and a veth pair, one end holding 192.168.1.20/24 (the address the discovery
// example names), a fresh HOME without XDG_DATA_HOME, and a working directory
// whose `build` is the folder of the program under test. Commands run through
// bash there, as pasted into a terminal.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/bridge_process.hpp"
#include "support/netns.hpp"
#include "support/run_program.hpp"
#include "support/temp_dir.hpp"
#include "util/result.hpp"

namespace glowmere::test::readme {

class Sandbox {
public:
    static util::Result<std::unique_ptr<Sandbox>> create();
    ~Sandbox();  // ends open bridge sessions and background commands
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    testing::ProgramResult run(const std::string& command);
    void start_background(const std::string& command);
    // A bridge session: the command with its standard input and output the test's.
    BridgeProcess& open_bridge(const std::string& command);
    // Ends the session as Ctrl-D does; its exit status.
    int end_bridge(BridgeProcess& bridge);

    // Something the section started still runs.
    bool anything_running() const { return !bridges_.empty() || !background_.empty(); }
    // Waits (at most 10 s) until every 127.0.0.1 port the command names is
    // served (a TCP listener or a bound UDP socket): a person opens the second
    // terminal once the program is up.
    void wait_for_ports_named_in(const std::string& command) const;

    const std::filesystem::path& home() const { return home_.path(); }

private:
    explicit Sandbox(std::unique_ptr<NetNamespace> ns);
    std::vector<std::string> shell_argv(const std::string& command) const;

    std::unique_ptr<NetNamespace> ns_;
    testing::TempDir home_{"readme-home"};
    testing::TempDir work_{"readme-work"};
    std::vector<std::unique_ptr<BridgeProcess>> bridges_;
    std::vector<pid_t> background_;  // process group leaders
};

}  // namespace glowmere::test::readme
