#pragma once

// Network namespaces a test makes for itself, so it can give interfaces
// private addresses and use fixed ports without touching the machine's own
// network. Needs CAP_SYS_ADMIN (root); where namespaces cannot be made the
// test skips with the reason.
//
//   auto ns = glowmere::test::NetNamespace::create("iflist");
//   if (!ns) GTEST_SKIP() << ns.error();
//   ns->ip("link add va type veth peer name vb");
//   auto list = ns->within([] { return platform::list_interface_addresses(); });
//
// Sockets and child processes belong to the namespace of the thread that
// made them: `within` runs its function on a thread that entered it.

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>

#include "util/result.hpp"

namespace glowmere::test {

class NetNamespace {
public:
    // A fresh namespace named "gm-<tag>-<pid>-<n>" with its loopback up.
    static util::Result<std::unique_ptr<NetNamespace>> create(const std::string& tag) {
        static std::atomic<int> counter{0};
        const std::string name = "gm-" + tag + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        if (::geteuid() != 0) return util::Err("network namespaces need root; skipped");
        if (std::system(("ip netns add " + name + " >/dev/null 2>&1").c_str()) != 0)
            return util::Err("`ip netns add` failed: network namespaces are not available here; skipped");
        std::unique_ptr<NetNamespace> ns(new NetNamespace(name));
        if (!ns->ip("link set lo up")) return util::Err("could not bring up lo in " + name + "; skipped");
        return ns;
    }

    ~NetNamespace() { std::system(("ip netns del " + name_ + " >/dev/null 2>&1").c_str()); }
    NetNamespace(const NetNamespace&) = delete;
    NetNamespace& operator=(const NetNamespace&) = delete;

    const std::string& name() const { return name_; }

    // `ip -n <name> <arguments>`; true on success.
    bool ip(const std::string& arguments) const {
        return std::system(("ip -n " + name_ + " " + arguments + " >/dev/null 2>&1").c_str()) == 0;
    }

    // Runs `fn` on a thread inside the namespace and returns its result;
    // an exception it throws is thrown here.
    template <class Fn>
    auto within(Fn fn) const -> std::invoke_result_t<Fn> {
        using R = std::invoke_result_t<Fn>;
        std::exception_ptr failure;
        std::optional<std::conditional_t<std::is_void_v<R>, int, R>> result;
        std::thread worker([&] {
            try {
                enter();
                if constexpr (std::is_void_v<R>) {
                    fn();
                    result.emplace(0);
                } else {
                    result.emplace(fn());
                }
            } catch (...) {
                failure = std::current_exception();
            }
        });
        worker.join();
        if (failure) std::rethrow_exception(failure);
        if constexpr (!std::is_void_v<R>) return std::move(*result);
    }

    // Moves the calling thread into the namespace (for threads a test owns).
    void enter() const {
        const int fd = ::open(("/var/run/netns/" + name_).c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) throw std::runtime_error("cannot open namespace " + name_);
        const int rc = ::setns(fd, CLONE_NEWNET);
        ::close(fd);
        if (rc != 0) throw std::runtime_error("setns into " + name_ + " failed");
    }

private:
    explicit NetNamespace(std::string name) : name_(std::move(name)) {}
    std::string name_;
};

}  // namespace glowmere::test
