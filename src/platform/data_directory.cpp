/*
 * Works out the per-user data directory from the environment, with the user database as the last
 * source for the home directory.
 */
#include "platform/data_directory.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace glowmere::platform {
namespace {

std::string env_value(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

util::Result<std::string> home_directory() {
    if (auto home = env_value("HOME"); !home.empty()) return home;
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when it has no fixed limit; the buffer then gets 16384 bytes.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // A user without an entry also returns 0 but leaves `found` null, so both are tested. `pw_dir`
    // points into `buffer` and must be copied before returning.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && found->pw_dir[0] != '\0')
        return std::string(found->pw_dir);
    return util::Err("no home directory found");
}

}  // namespace

util::Result<std::filesystem::path> app_data_dir() {
    std::filesystem::path base;
    // A relative value such as data/x is ignored and the home directory is used instead.
    if (auto xdg = env_value("XDG_DATA_HOME"); !xdg.empty() && xdg.front() == '/') {
        base = xdg;
    } else {
        auto home = home_directory();
        if (!home) return util::Err(home.error());
        base = std::filesystem::path(*home) / ".local" / "share";
    }
    return base / std::string(kBundleIdentifier);
}

}  // namespace glowmere::platform
