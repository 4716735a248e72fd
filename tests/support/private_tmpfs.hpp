#pragma once

// A small file system of a test's own: a size-limited tmpfs mounted in a
// private mount namespace that only one thread enters, so neither the rest of
// the process nor the machine ever sees it, and it goes with that thread.
// Needs CAP_SYS_ADMIN (root); where it cannot be made the test skips with the
// reason, as with the network namespaces of netns.hpp.
//
//   auto free = glowmere::test::on_private_tmpfs(1 << 20, [](const std::filesystem::path& folder) {
//       return free_space_of(folder);
//   });
//   if (!free) GTEST_SKIP() << free.error();

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>

#include "support/temp_dir.hpp"
#include "util/result.hpp"

namespace glowmere::test {

// Runs `fn(folder)` on a thread of its own, where `folder` is a fresh tmpfs
// of `bytes` bytes, and returns what it returned; an exception it throws is
// thrown here. The error names what could not be made.
template <class Fn>
auto on_private_tmpfs(std::uint64_t bytes, Fn fn)
    -> util::Result<std::invoke_result_t<Fn, const std::filesystem::path&>> {
    using R = std::invoke_result_t<Fn, const std::filesystem::path&>;
    static_assert(!std::is_void_v<R>, "return what the parent should check");
    if (::geteuid() != 0) return util::Err("a private tmpfs needs root; skipped");
    const glowmere::testing::TempDir mount_point("glowmere-tmpfs");
    std::optional<R> result;
    std::string failure;
    std::exception_ptr thrown;
    std::thread worker([&] {
        const auto reason = [](const char* step) { return std::string(step) + " failed: " + std::strerror(errno); };
        // The thread's own mount namespace; made private so that nothing
        // mounted in it reaches the namespace it came from.
        if (::unshare(CLONE_NEWNS) != 0) {
            failure = reason("unshare(CLONE_NEWNS)");
            return;
        }
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            failure = reason("making the mounts private");
            return;
        }
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
        if (::mount("tmpfs", mount_point.path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
            failure = reason("mounting a tmpfs");
            return;
        }
        try {
            result.emplace(fn(mount_point.path()));
        } catch (...) {
            thrown = std::current_exception();
        }
        ::umount2(mount_point.path().c_str(), MNT_DETACH);
    });
    worker.join();
    if (thrown) std::rethrow_exception(thrown);
    if (!result) return util::Err(failure + "; skipped");
    return std::move(*result);
}

}  // namespace glowmere::test
