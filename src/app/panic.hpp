#pragma once

// Panics: failures the program does not recover from in the failing thread.
// A panic runs the panic hook once (the file logger's hook writes it to the
// log, then the default hook prints the report on standard error). An
// exception that no one catches ends up in our terminate handler, which
// reports it the same way and ends the process with exit status 101.

#include <exception>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace glowmere::app {

inline constexpr int kPanicExitStatus = 101;
inline constexpr std::string_view kUnknownLocation = "<unknown>";
inline constexpr std::string_view kNonStringPayload = "<non-string panic payload>";

struct PanicInfo {
    std::string_view thread_name;
    std::string_view location;  // "file:line" or "<unknown>"
    std::string_view payload;   // the message, or "<non-string panic payload>"
};

using PanicHook = std::function<void(const PanicInfo&)>;

// The report printed when no other hook is set:
// "thread '<name>' panicked at <location>:\n<payload>\n" on standard error.
void default_panic_hook(const PanicInfo& info);

// Replaces the hook. take_panic_hook() returns the current one (the default
// hook when none was set) and puts the default back.
void set_panic_hook(PanicHook hook);
PanicHook take_panic_hook();

// Runs the current hook for a panic on the calling thread.
void report_panic(std::string_view location, std::string_view payload);

// The name a panic report gives the calling thread: "main" for the process's
// main thread, the name set with pthread_setname_np, or "<unnamed>" for a
// thread that was never named (it still carries the inherited process name).
std::string current_thread_name();

// Thrown by panic() after the hook has run; the terminate handler does not
// report it a second time.
class Panic : public std::runtime_error {
public:
    Panic(std::string location, const std::string& message)
        : std::runtime_error(message), location_(std::move(location)) {}
    const std::string& location() const { return location_; }

private:
    std::string location_;
};

// Reports the panic through the hook, then throws Panic so that locks held on
// the way out are poisoned. Uncaught, it ends the process with status 101.
[[noreturn]] void panic(std::string_view location, std::string_view message);
// The builtins stand in for std::source_location, which not every compiler
// we build with (clang for the fuzzers) supports yet.
[[noreturn]] void panic_here(std::string_view message, const char* file = __builtin_FILE(),
                             int line = __builtin_LINE());

// The task pool's failure handler: an exception that ended a detached task is
// reported as a panic of that task (a Panic was reported already); the rest of
// the program runs on.
void report_task_failure(std::exception_ptr failure);

// Installs the terminate handler that turns an uncaught exception into a
// panic report and exit status 101. Safe to call more than once.
void install_panic_runtime();

}  // namespace glowmere::app
