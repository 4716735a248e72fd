/*
 * Reports failures through one replaceable hook and ends the process when an exception is left
 * uncaught. panic reports first and then throws Panic, so whoever catches that type, here
 * on_terminate and report_task_failure, knows the report has been made and stays silent. Other
 * exceptions are reported where they are caught, without a known location. The hook is shared by
 * all threads and guarded by g_hook_mutex.
 */
#include "app/panic.hpp"

#include <errno.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>

namespace glowmere::app {
namespace {

std::mutex g_hook_mutex;
PanicHook g_hook;  // empty: the default hook

// Returns a copy, so the hook runs without the lock and may itself set or take a hook without a
// deadlock.
PanicHook current_hook() {
    std::lock_guard lock(g_hook_mutex);
    return g_hook ? g_hook : PanicHook(default_panic_hook);
}

// Threads inherit the creating thread's name; one still carrying the process's
// own name was never named.
bool is_inherited_name(std::string_view name) {
    std::string_view process = program_invocation_short_name;
    return name == process.substr(0, 15);  // the kernel keeps 15 bytes
}

// "/home/x/glowmere/src/app/setup.cpp" -> "src/app/setup.cpp"
std::string short_source_path(std::string_view path) {
    // The roots are tried in this order, and rfind takes the last match, so
    // "/home/src/x/src/app/a.cpp" gives "src/app/a.cpp".
    for (std::string_view root : {"/src/", "/tests/", "/bench/"}) {
        if (auto at = path.rfind(root); at != std::string_view::npos) return std::string(path.substr(at + 1));
    }
    return std::string(path);
}

[[noreturn]] void on_terminate() {
    // Only the first failing thread reports; a second one waits for the exit.
    static std::atomic<bool> terminating{false};
    static thread_local bool in_handler = false;
    // The flag is per thread: it tells a failure inside this handler from a second thread failing,
    // which is held below.
    if (in_handler) std::abort();  // the hook itself failed
    in_handler = true;
    if (terminating.exchange(true)) {
        for (;;) ::pause();
    }

    std::string payload(kNonStringPayload);
    bool already_reported = false;
    // Null when terminate was called without an exception in flight; the preset payload is then
    // reported.
    if (std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const Panic&) {
            already_reported = true;
        } catch (const std::exception& e) {
            payload = e.what();
        } catch (const std::string& text) {
            payload = text;
        } catch (const char* text) {
            payload = text ? text : "";
        } catch (...) {
        }
    }
    if (!already_reported) {
        try {
            report_panic(kUnknownLocation, payload);
        } catch (...) {
        }
    }
    // _Exit need not flush open streams, so this is done by hand.
    std::fflush(stderr);
    // Other threads may still be running: end without running static destructors.
    std::_Exit(kPanicExitStatus);
}

}  // namespace

void default_panic_hook(const PanicInfo& info) {
    std::string report = "thread '" + std::string(info.thread_name) + "' panicked at " + std::string(info.location) +
                         ":\n" + std::string(info.payload) + "\n";
    std::fwrite(report.data(), 1, report.size(), stderr);
    std::fflush(stderr);
}

void set_panic_hook(PanicHook hook) {
    std::lock_guard lock(g_hook_mutex);
    g_hook = std::move(hook);
}

PanicHook take_panic_hook() {
    std::lock_guard lock(g_hook_mutex);
    PanicHook previous = g_hook ? std::move(g_hook) : PanicHook(default_panic_hook);
    // A moved-from std::function has an unspecified state; clearing it makes the default hook
    // apply again.
    g_hook = nullptr;
    return previous;
}

std::string current_thread_name() {
    // On Linux the main thread's id equals the process id.
    if (::gettid() == ::getpid()) return "main";
    char name[64] = {};
    if (pthread_getname_np(pthread_self(), name, sizeof name) == 0 && name[0] != '\0' && !is_inherited_name(name))
        return name;
    return "<unnamed>";
}

void report_panic(std::string_view location, std::string_view payload) {
    const std::string thread = current_thread_name();
    // The thread name is a local string, so a hook that needs it after returning must copy it.
    current_hook()(PanicInfo{thread, location, payload});
}

void panic(std::string_view location, std::string_view message) {
    report_panic(location, message);
    throw Panic(std::string(location), std::string(message));
}

void panic_here(std::string_view message, const char* file, int line) {
    panic(short_source_path(file) + ":" + std::to_string(line), message);
}

void install_panic_runtime() { std::set_terminate(on_terminate); }

// The pointer must not be null, as std::rethrow_exception requires an exception to throw.
void report_task_failure(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const Panic&) {
        // already reported by panic()
    } catch (const std::exception& e) {
        report_panic(kUnknownLocation, e.what());
    } catch (...) {
        report_panic(kUnknownLocation, kNonStringPayload);
    }
}

}  // namespace glowmere::app
