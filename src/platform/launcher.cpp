/*
 * Turns a list of strings into a child process through posix_spawnp and leaves a detached thread
 * behind to collect its exit status.
 */
#include "platform/launcher.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "util/os_error.hpp"

extern char** environ;

namespace glowmere::platform {

util::Status spawn_detached(const std::vector<std::string>& argv) {
    // An empty list has no front string to look up, so it is answered like a missing program.
    if (argv.empty() || argv.front().empty()) return util::Err(util::os_error_text(ENOENT));
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    // The null entry ends the array for posix_spawnp; the other pointers borrow the strings of
    // `argv`.
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args.front(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns the error number itself, so the text comes from rc and not from errno.
    if (rc != 0) return util::Err(util::os_error_text(rc));

    std::thread([pid] {
        int status = 0;
        // Only an interrupted wait is repeated; without the wait the ended child would stay a
        // zombie.
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return util::Ok();
}

std::vector<std::string> reveal_command(const std::filesystem::path& file) {
    std::filesystem::path folder = file.parent_path();
    // A bare "show.txt" has an empty parent path, which becomes the current folder.
    if (folder.empty()) folder = ".";
    return {"xdg-open", folder.string()};
}

util::Status reveal_in_file_manager(const std::filesystem::path& file) { return spawn_detached(reveal_command(file)); }

}  // namespace glowmere::platform
