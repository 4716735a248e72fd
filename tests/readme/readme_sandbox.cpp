/*
 * Runs shell commands inside a private network namespace and cleans up the processes they leave
 * behind. Sandbox::create sets up the namespace and its veth pair, and hands out an object only
 * when both interfaces are up. Foreground, background and bridge commands all get their argument
 * list from shell_argv, so they share one HOME, one folder and one shell, and each is spawned
 * through ns_->within. Background commands are kept as group leaders in background_ and sessions
 * as owned objects in bridges_; the destructor ends both.
 */
#include "readme/readme_sandbox.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <thread>

extern char** environ;

namespace glowmere::test::readme {
namespace {

// Local ports in /proc/<tid>/net/{tcp,udp}{,6} of the calling thread's namespace:
// TCP listeners (state 0A) and every UDP socket.
std::set<int> served_ports() {
    std::set<int> ports;
    for (const std::string_view table : {"tcp", "udp", "tcp6", "udp6"}) {
        // A network namespace belongs to a thread, so thread-self is read here; /proc/self/net
        // would show the main thread's.
        std::ifstream in("/proc/thread-self/net/" + std::string(table));
        std::string line;
        std::getline(in, line);  // header
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state;
            fields >> slot >> local >> remote >> state;
            // The local column is address:port in hex, so 0100007F:1F90 gives 0x1F90, port 8080.
            // IPv6 addresses are plain hex digits there, so the first colon is the separator in
            // them too.
            const auto colon = local.find(':');
            if (colon == std::string::npos) continue;
            if (table.starts_with("tcp") && state != "0A") continue;
            ports.insert(std::stoi(local.substr(colon + 1), nullptr, 16));
        }
    }
    return ports;
}

// Ends a process group the sandbox started: TERM, then KILL after 10 s.
void end_group(pid_t leader) {
    ::kill(-leader, SIGTERM);
    for (int i = 0; i < 500; ++i) {
        int status = 0;
        // WNOHANG keeps this a poll; a match also reaps the leader, so it leaves no zombie.
        if (::waitpid(leader, &status, WNOHANG) == leader) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(-leader, SIGKILL);
    int status = 0;
    ::waitpid(leader, &status, 0);
}

}  // namespace

util::Result<std::unique_ptr<Sandbox>> Sandbox::create() {
    auto ns = NetNamespace::create("readme");
    if (!ns) return util::Err(ns.error());
    // The chain stops at the first command that fails, and ns then releases the namespace on
    // return.
    if (!(*ns)->ip("link add gm-lan type veth peer name gm-peer") ||
        !(*ns)->ip("addr add 192.168.1.20/24 dev gm-lan") || !(*ns)->ip("link set gm-lan up") ||
        !(*ns)->ip("link set gm-peer up"))
        return util::Err("could not make the LAN interface; skipped");
    // The constructor is private, which rules out std::make_unique.
    return std::unique_ptr<Sandbox>(new Sandbox(std::move(ns).value()));
}

Sandbox::Sandbox(std::unique_ptr<NetNamespace> ns) : ns_(std::move(ns)) {
    const std::filesystem::path program(GLOWMERE_BINARY);
    // Lets commands use relative paths: with the program at /x/y/app, build/app in the working
    // folder reaches it.
    std::filesystem::create_directory_symlink(program.parent_path(), work_.path() / "build");
}

Sandbox::~Sandbox() {
    // A session still running after this wait is killed by its own destructor. bridges_ is
    // declared after ns_ and the folders, so it is destroyed before them.
    for (auto& bridge : bridges_) bridge->close_and_wait();
    for (pid_t leader : background_) end_group(leader);
}

std::vector<std::string> Sandbox::shell_argv(const std::string& command) const {
    // BridgeProcess puts XDG_DATA_HOME into the environment it passes on, so env must remove it
    // again here. The options have to precede HOME=, and that has to precede bash.
    return {testing::find_program("env"),
            "-u",
            "XDG_DATA_HOME",
            "-C",
            work_.path().string(),
            "HOME=" + home_.path().string(),
            "bash",
            "-c",
            command};
}

testing::ProgramResult Sandbox::run(const std::string& command) {
    const auto argv = shell_argv(command);
    return ns_->within([&] { return testing::run_program(argv, std::chrono::seconds(120)); });
}

void Sandbox::start_background(const std::string& command) {
    const auto argv_text = shell_argv(command);
    const std::string output = (work_.path() / ".background-output").string();
    const pid_t leader = ns_->within([&] {
        // These pointers lead into argv_text, which must stay unchanged until the spawn is done.
        std::vector<char*> argv;
        for (const auto& a : argv_text) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        // File actions run in order: standard output must already be the file when standard error
        // is made a copy of it.
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        // Group 0 means a new group numbered like the child's pid, so end_group can signal bash
        // and what it started through -leader.
        posix_spawnattr_setpgroup(&attributes, 0);
        pid_t pid = -1;
        const int rc = ::posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        if (rc != 0) throw std::runtime_error("could not start: " + command);
        return pid;
    });
    background_.push_back(leader);
}

BridgeProcess& Sandbox::open_bridge(const std::string& command) {
    BridgeProcess::Options options;
    auto argv = shell_argv(command);
    options.binary = argv.front();
    options.arguments.assign(argv.begin() + 1, argv.end());
    // The binary here is env, which would take --stdio as an option of its own.
    options.stdio = false;
    bridges_.push_back(ns_->within([&] { return std::make_unique<BridgeProcess>(options); }));
    // The vector holds pointers, so this reference survives later sessions being added, until
    // end_bridge removes this one.
    return *bridges_.back();
}

int Sandbox::end_bridge(BridgeProcess& bridge) {
    const int status = bridge.close_and_wait();
    // Destroys the session, so the status is taken first and the caller's reference is dead
    // afterwards.
    std::erase_if(bridges_, [&](const auto& b) { return b.get() == &bridge; });
    return status;
}

void Sandbox::wait_for_ports_named_in(const std::string& command) const {
    static const std::regex port_after_address(R"(127\.0\.0\.1\D{1,3}(\d{2,5}))");
    std::set<int> wanted;
    for (std::sregex_iterator it(command.begin(), command.end(), port_after_address), end; it != end; ++it)
        wanted.insert(std::stoi((*it)[1].str()));
    if (wanted.empty()) return;
    ns_->within([&] {
        for (int i = 0; i < 500; ++i) {
            const auto served = served_ports();
            // std::includes needs sorted ranges, which std::set provides. When time runs out the
            // function returns normally, without an error.
            if (std::includes(served.begin(), served.end(), wanted.begin(), wanted.end())) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
}

}  // namespace glowmere::test::readme
