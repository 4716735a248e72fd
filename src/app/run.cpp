#include "app/run.hpp"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <fmt/format.h>

#include "app/app_config.hpp"
#include "app/embedded_files.hpp"
#include "app/panic.hpp"
#include "app/program_options.hpp"
#include "app/run_events.hpp"
#include "app/setup.hpp"
#include "audio/audio_library_messages.hpp"
#include "commands/dispatcher.hpp"
#include "commands/register_commands.hpp"
#include "effects/builtin/register_builtin_effects.hpp"
#include "operations/services.hpp"
#include "platform/file_worker.hpp"
#include "platform/headless_shell.hpp"
#include "platform/line_writer.hpp"
#include "platform/stderr_writer.hpp"
#include "platform/stdio_bridge.hpp"
#include "platform/stop_signals.hpp"
#include "platform/subsystems.hpp"
#include "platform/task_pool.hpp"
#include "util/log.hpp"

namespace glowmere::app {
namespace {

constexpr std::size_t kContextThreadStack = 8 * 1024 * 1024;
// At the end of input, calls still running get this long to answer.
constexpr auto kPendingCallGrace = std::chrono::seconds(5);

struct ContextJob {
    std::optional<ApplicationContext> context;
};

void* build_context_thread(void* arg) {
    auto* job = static_cast<ContextJob*>(arg);
    try {
        job->context.emplace(build_application_context(EmbeddedFiles::builtin()));
    } catch (...) {
        std::fputs("the generated application configuration panicked during creation\n", stderr);
        std::fflush(stderr);
        std::_Exit(kPanicExitStatus);
    }
    return nullptr;
}

// Start-up builds the configuration on its own 8 MiB-stack thread, as the window shell expects; it cannot fail, so the
// thread only joins (a panic in it still ends the process with its own line).
ApplicationContext build_context_on_large_stack() {
    ContextJob job;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, kContextThreadStack);
    pthread_t thread;
    const int rc = pthread_create(&thread, &attr, build_context_thread, &job);
    pthread_attr_destroy(&attr);
    if (rc != 0) panic_here(fmt::format("unable to create thread with 8MiB stack: {}", std::strerror(rc)));
    pthread_join(thread, nullptr);
    return std::move(*job.context);
}

void write_to(std::FILE* stream, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

}  // namespace

int run(int argc, char** argv) {
    RunOptions options;
    options.arguments.assign(argv, argv + argc);
    return run_with(std::move(options));
}

int run_with(RunOptions options) {
    const ProgramOptions program = parse_program_options(options.arguments);
    if (program.unknown) {
        write_to(stderr, unknown_option_text(*program.unknown));
        return kUsageExitStatus;
    }
    if (program.help) {
        write_to(stdout, usage_text());
        return 0;
    }
    if (program.version) {
        write_to(stdout, version_text());
        return 0;
    }

    install_panic_runtime();
    // Every thread started from here on leaves SIGINT and SIGTERM to the
    // event loop; a reader that goes away must not kill the process.
    platform::block_stop_signals();
    platform::StopSignals stop_signals;
    ::signal(SIGPIPE, SIG_IGN);
    // Before any thread starts: the audio libraries' own messages go to the
    // log, and JACK starts no server of its own.
    audio::quiet_audio_libraries();

    // The built-in effects are registered before anything can start one.
    effects::EffectRegistry registry;
    effects::register_builtin_effects(registry);

    const bool stdio = program.stdio;
    // Lines for standard error never wait for its reader.
    auto stderr_writer = std::make_shared<platform::StderrWriter>(STDERR_FILENO);

    // The shell with its plug-ins (here: the menu, run events, deep
    // links and the embedded files), the task pool and the dispatcher. What
    // runs on threads registers with `subsystems`, which stops it all, the
    // last started first, before this function returns.
    std::shared_ptr<platform::LineWriter> output =
        stdio ? std::make_shared<platform::LineWriter>(STDOUT_FILENO) : nullptr;
    auto shell = std::make_shared<platform::HeadlessShell>(output);
    auto subsystems = std::make_shared<platform::Subsystems>();
    auto pool = std::make_shared<platform::TaskPool>(platform::TaskPool::default_thread_count(), report_task_failure);
    subsystems->add("async-pool", [pool] { pool->stop(); });
    // Commands that read or write files run here, never on the thread that
    // reads the bridge's input: a stuck disk or a pipe stalls only them.
    auto file_worker = std::make_shared<platform::FileWorker>();
    subsystems->add("file-io", [file_worker] { file_worker->stop(); });
    std::weak_ptr<platform::HeadlessShell> weak_shell = shell;
    commands::Dispatcher dispatcher(commands::DispatcherContext{
        shell,
        [weak_shell]() -> operations::ServicesHandle {
            auto s = weak_shell.lock();
            return s ? s->state<operations::Services>() : nullptr;
        },
        pool->executor(),
        file_worker->executor(),
    });
    commands::register_all_commands(dispatcher);

    // The configuration, with the embedded files the shell serves.
    auto context = std::make_shared<ApplicationContext>(build_context_on_large_stack());
    shell->set_asset_handler([context](std::string_view path) { return serve_front_end_file(context->files, path); });

    // Set-up builds the application on the shell, pool and subsystems made
    // above; a failure ends the process with the start-up panic.
    SetupOptions setup;
    setup.arguments = options.arguments;
    setup.pool = pool.get();
    setup.subsystems = subsystems;
    setup.build_menu = options.build_menu;
    setup.stderr_writer = stderr_writer;
    setup.quiet = program.quiet;
    if (auto ready = setup_app(shell, std::move(registry), std::move(setup)); !ready)
        panic_here(fmt::format("Fehler beim Starten der Anwendung: Setup({:?})", ready.error()));

    // The event loop, until end of input (--stdio) or SIGINT / SIGTERM.
    shell->on_run_event([&shell_ref = *shell](const platform::RunEvent& event) { handle_run_event(shell_ref, event); });
    if (stdio) {
        platform::StdioBridge bridge(shell, output,
                                     [&dispatcher](platform::CommandCall& call) { return dispatcher.dispatch(call); });
        // At the end of input, calls still running may answer; a signal ends at once.
        if (bridge.run(STDIN_FILENO, stop_signals.fd())) bridge.wait_for_pending(kPendingCallGrace);
    } else {
        stop_signals.wait();
    }

    // Stop in reverse order of start, then let what is queued for
    // standard output go out.
    subsystems->stop_all();
    log::flush_repeats();  // how many repeated lines were left out, if any
    if (output) output->flush();
    stderr_writer->report_dropped();
    std::fflush(stderr);
    return 0;
}

}  // namespace glowmere::app
