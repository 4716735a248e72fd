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

// The configuration is built on a thread of its own whose stack is 8 MiB,
// whatever stack the main thread was given; building it cannot fail, so the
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

// --help, --version and an unknown option answer without starting anything.
std::optional<int> answer_without_running(const ProgramOptions& program) {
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
    return std::nullopt;
}

// Before any thread starts: panics get their report; every thread started
// from here on leaves SIGINT and SIGTERM to the event loop; a reader that
// goes away must not kill the process; the audio libraries' own messages go
// to the log, and JACK starts no server of its own.
void prepare_process() {
    install_panic_runtime();
    platform::block_stop_signals();
    ::signal(SIGPIPE, SIG_IGN);
    audio::quiet_audio_libraries();
}

// The shell with its plug-ins (here: the menu, run events, deep links and
// the embedded files), the task pool and the file worker. What runs on
// threads registers with `subsystems`, which stops it all, the last started
// first, before run_with returns.
struct AppShell {
    std::shared_ptr<platform::LineWriter> output;  // standard output, with --stdio only
    std::shared_ptr<platform::HeadlessShell> shell;
    std::shared_ptr<platform::Subsystems> subsystems;
    std::shared_ptr<platform::TaskPool> pool;
    std::shared_ptr<platform::FileWorker> file_worker;
};

AppShell make_app_shell(bool stdio) {
    AppShell app;
    app.output = stdio ? std::make_shared<platform::LineWriter>(STDOUT_FILENO) : nullptr;
    app.shell = std::make_shared<platform::HeadlessShell>(app.output);
    app.subsystems = std::make_shared<platform::Subsystems>();
    app.pool = std::make_shared<platform::TaskPool>(platform::TaskPool::default_thread_count(), report_task_failure);
    app.subsystems->add("async-pool", [pool = app.pool] { pool->stop(); });
    // Commands that read or write files run here, never on the thread that
    // reads the bridge's input: a stuck disk or a pipe stalls only them.
    app.file_worker = std::make_shared<platform::FileWorker>();
    app.subsystems->add("file-io", [file_worker = app.file_worker] { file_worker->stop(); });
    return app;
}

// What the dispatcher's commands run with: the services the shell manages
// once set-up made them, the task pool and the file worker.
commands::DispatcherContext dispatcher_context(const AppShell& app) {
    std::weak_ptr<platform::HeadlessShell> weak_shell = app.shell;
    return commands::DispatcherContext{
        app.shell,
        [weak_shell]() -> operations::ServicesHandle {
            auto s = weak_shell.lock();
            return s ? s->state<operations::Services>() : nullptr;
        },
        app.pool->executor(),
        app.file_worker->executor(),
    };
}

// The configuration, with the embedded files the shell serves; the shell's
// asset handler keeps it.
void build_configuration(platform::HeadlessShell& shell) {
    auto context = std::make_shared<ApplicationContext>(build_context_on_large_stack());
    shell.set_asset_handler([context](std::string_view path) { return serve_front_end_file(context->files, path); });
}

// Set-up builds the application on the shell, pool and subsystems; a failure
// ends the process with the start-up panic.
void build_application(const AppShell& app, effects::EffectRegistry registry, const RunOptions& options,
                       const ProgramOptions& program, std::shared_ptr<platform::StderrWriter> stderr_writer) {
    SetupOptions setup;
    setup.arguments = options.arguments;
    setup.pool = app.pool.get();
    setup.subsystems = app.subsystems;
    setup.build_menu = options.build_menu;
    setup.stderr_writer = std::move(stderr_writer);
    setup.quiet = program.quiet;
    if (auto ready = setup_app(app.shell, std::move(registry), std::move(setup)); !ready)
        panic_here(fmt::format("Fehler beim Starten der Anwendung: Setup({:?})", ready.error()));
}

// The event loop, until end of input (--stdio) or SIGINT / SIGTERM.
void run_event_loop(const AppShell& app, commands::Dispatcher& dispatcher, const platform::StopSignals& stop_signals) {
    app.shell->on_run_event(
        [&shell_ref = *app.shell](const platform::RunEvent& event) { handle_run_event(shell_ref, event); });
    if (!app.output) {
        stop_signals.wait();
        return;
    }
    platform::StdioBridge bridge(app.shell, app.output,
                                 [&dispatcher](platform::CommandCall& call) { return dispatcher.dispatch(call); });
    // At the end of input, calls still running may answer; a signal ends at once.
    if (bridge.run(STDIN_FILENO, stop_signals.fd())) bridge.wait_for_pending(kPendingCallGrace);
}

// Stops in reverse order of start, then lets what is queued for standard
// output and standard error go out.
void stop_application(const AppShell& app, platform::StderrWriter& stderr_writer) {
    app.subsystems->stop_all();
    log::flush_repeats();  // how many repeated lines were left out, if any
    if (app.output) app.output->flush();
    stderr_writer.report_dropped();
    std::fflush(stderr);
}

}  // namespace

int run(int argc, char** argv) {
    RunOptions options;
    options.arguments.assign(argv, argv + argc);
    return run_with(std::move(options));
}

int run_with(RunOptions options) {
    const ProgramOptions program = parse_program_options(options.arguments);
    if (auto answered = answer_without_running(program)) return *answered;
    prepare_process();
    platform::StopSignals stop_signals;

    // The built-in effects are registered before anything can start one.
    effects::EffectRegistry registry;
    effects::register_builtin_effects(registry);
    // Lines for standard error never wait for its reader.
    auto stderr_writer = std::make_shared<platform::StderrWriter>(STDERR_FILENO);

    AppShell app = make_app_shell(program.stdio);
    commands::Dispatcher dispatcher(dispatcher_context(app));
    commands::register_all_commands(dispatcher);
    build_configuration(*app.shell);
    build_application(app, std::move(registry), options, program, stderr_writer);
    run_event_loop(app, dispatcher, stop_signals);
    stop_application(app, *stderr_writer);
    return 0;
}

}  // namespace glowmere::app
