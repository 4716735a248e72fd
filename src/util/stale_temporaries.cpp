/*
 * Names, recognises and removes the temporary files of whole-file writes. A sweep lists the
 * target's folder, keeps the names that match, and deletes those that neither the in-process
 * registry nor a file lock shows to be in use. TemporaryInFlight objects enter and leave that
 * registry, which a mutex guards.
 */
#include "util/stale_temporaries.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <set>
#include <system_error>
#include <vector>

#include "util/unique_fd.hpp"

namespace glowmere::util {
namespace {

struct InFlight {
    std::mutex mutex;
    // A multiset, so that two guards on one path count separately.
    std::multiset<std::string> paths;
};

InFlight& in_flight() {
    static InFlight registry;
    return registry;
}

bool is_in_flight(const std::filesystem::path& path) {
    auto& registry = in_flight();
    std::lock_guard lock(registry.mutex);
    // Compares the exact path text, without normalizing it.
    return registry.paths.count(path.native()) != 0;
}

bool is_lower_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// Removes `path` when it is a regular file that no writer holds.
bool remove_if_abandoned(const std::filesystem::path& path) {
    if (is_in_flight(path)) return false;
    // A symbolic link fails to open here, and a named pipe does not make the open wait.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    if (!fd) return false;
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    // The lock lasts until fd closes on return, so it also covers the unlink.
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return false;  // a live writer holds it
    return ::unlink(path.c_str()) == 0;
}

}  // namespace

std::string temporary_name(std::string_view target_name, std::string_view suffix) {
    std::string name;
    name.reserve(target_name.size() + suffix.size() + 6);
    name += '.';
    name += target_name;
    name += kTempMarker;
    name += suffix;
    return name;
}

bool is_temporary_of(std::string_view file_name, std::string_view target_name) {
    // For "a.txt" this is 1 + 5 + 5 + 12 = 23; the exact size makes the slices below stay in
    // range.
    const std::size_t expected = 1 + target_name.size() + kTempMarker.size() + kTempSuffixLength;
    if (target_name.empty() || file_name.size() != expected || file_name[0] != '.') return false;
    if (file_name.substr(1, target_name.size()) != target_name) return false;
    if (file_name.substr(1 + target_name.size(), kTempMarker.size()) != kTempMarker) return false;
    for (char c : file_name.substr(expected - kTempSuffixLength))
        if (!is_lower_hex(c)) return false;
    return true;
}

std::size_t sweep_stale_temporaries(const std::filesystem::path& target) {
    const std::string target_name = target.filename().string();
    if (target_name.empty()) return 0;
    std::filesystem::path folder = target.parent_path();
    if (folder.empty()) folder = ".";

    // Names are gathered first so that nothing is deleted while the folder is being iterated. A
    // listing error ends the scan, but names already found are still processed.
    std::vector<std::filesystem::path> found;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (is_temporary_of(it->path().filename().native(), target_name)) found.push_back(it->path());
    }
    std::size_t removed = 0;
    for (const auto& path : found)
        if (remove_if_abandoned(path)) ++removed;
    return removed;
}

TemporaryInFlight::TemporaryInFlight(std::filesystem::path temp) : temp_(std::move(temp)) {
    auto& registry = in_flight();
    std::lock_guard lock(registry.mutex);
    registry.paths.insert(temp_.native());
}

TemporaryInFlight::~TemporaryInFlight() {
    auto& registry = in_flight();
    std::lock_guard lock(registry.mutex);
    // Erases one entry through its iterator; erasing by value would also drop another guard's
    // entry for the same path.
    if (auto it = registry.paths.find(temp_.native()); it != registry.paths.end()) registry.paths.erase(it);
}

}  // namespace glowmere::util
