#include "app/setup.hpp"

#include <span>

#include "app/app_config.hpp"
#include "app/artpoll_responder_start.hpp"
#include "app/command_line.hpp"
#include "app/deep_link.hpp"
#include "app/file_logger.hpp"
#include "app/native_menu.hpp"
#include "app/startup_block.hpp"
#include "app/startup_task.hpp"
#include "app/stderr_mirrored_log.hpp"
#include "audio/audio_workers.hpp"
#include "app/panic.hpp"
#include "control/control_config_load.hpp"
#include "engine/render_loop.hpp"
#include "mcp/mcp_config_load.hpp"
#include "operations/services.hpp"
#include "platform/data_directory.hpp"
#include "project/store_sweep.hpp"
#include "util/log.hpp"
#include "util/log_targets.hpp"

namespace glowmere::app {
namespace {

// Stopping the render loop: Shutdown (waiting for room, the loop drains its
// queue every frame), then the join. A loop that already ended has closed its
// queue; the join still collects its thread.
void register_render_loop(platform::Subsystems& subsystems, engine::RenderSender sender, std::thread thread) {
    auto owned = std::make_shared<std::thread>(std::move(thread));
    auto stop = [sender, owned]() {
        (void)sender.send_wait(engine::RenderCommand{engine::Shutdown{}});
        if (owned->joinable()) owned->join();
    };
    if (!subsystems.add("render-loop", stop)) stop();
}

std::filesystem::path settings_dir() {
    auto dir = platform::app_data_dir();
    return dir ? *dir : std::filesystem::path();  // empty: relative to the working directory
}

std::shared_ptr<StartupBlock> make_startup_block(const SetupOptions& options) {
    if (!options.stderr_writer) return std::make_shared<StartupBlock>(nullptr, true);
    return std::make_shared<StartupBlock>(
        [writer = options.stderr_writer](std::string_view line) { writer->write_line(line); }, options.quiet);
}

// The node's outcome, for the start-up block.
ResponderSettled report_artnet_node(std::shared_ptr<StartupBlock> block) {
    return [block](const util::Result<std::uint16_t>& port) {
        if (port) block->listening(Door::ArtNet, udp_address("0.0.0.0", *port));
        else block->failed(Door::ArtNet, port.error());
    };
}

// The log file, first, so every later step can log. Without a data directory
// it is skipped silently; the temporary files that writes killed
// mid-way left beside the stores go. WARN and ERROR lines also go to standard
// error, where the start-up block says where the files are and, as each door
// settles, where it listens.
std::shared_ptr<StartupBlock> open_program_log(const SetupOptions& options) {
    const auto data_dir = platform::app_data_dir();
    init_program_log(data_dir, options.stderr_writer);
    if (data_dir) {
        if (const std::size_t removed = project::sweep_store_temporaries(*data_dir); removed > 0)
            log::info(util::kAppLogTarget, "Removed {} abandoned temporary files from the data directory", removed);
    }
    auto block = make_startup_block(options);
    block->header(kAppVersion, data_dir);
    return block;
}

// The menu: the only step that can fail set-up, and it comes before
// any thread starts, so a failure leaves nothing running.
util::Status install_menu(platform::HeadlessShell& shell, const SetupOptions& options) {
    auto menu =
        options.build_menu ? options.build_menu() : util::Result<platform::MenuBar>(build_app_menu(kProductName));
    if (!menu) return util::Err(menu.error());
    return install_app_menu(shell, std::move(*menu));
}

// The render loop: it runs until the application stops it. The link
// carries its queue's sending end and the gate it publishes its frames to.
operations::RenderLink start_render_thread(const std::shared_ptr<platform::HeadlessShell>& shell,
                                           platform::Subsystems& subsystems) {
    auto render_loop = engine::start_render_loop(engine::RenderLoopOptions{shell, nullptr, nullptr, nullptr});
    if (!render_loop) panic_here(render_loop.error());
    engine::RenderSender render_sender = std::move(render_loop->sender);
    auto slot_gate = std::move(render_loop->slot_gate);
    register_render_loop(subsystems, render_sender, std::move(render_loop->thread));
    return operations::RenderLink(std::move(render_sender), std::move(slot_gate));
}

// The Art-Net node: it answers polls with the version's major and
// minor bytes until the application stops it.
void start_artnet_node(const SetupOptions& options, std::shared_ptr<StartupBlock> block) {
    const auto version_bytes = version_major_minor(kAppVersion);
    auto stop_responder =
        start_artpoll_responder(*options.pool, discovery::NodeVersion{version_bytes[0], version_bytes[1]},
                                report_artnet_node(std::move(block)));
    if (!options.subsystems->add("artpoll-responder", stop_responder)) stop_responder();
}

struct LoadedSettings {
    project::SharedMcpConfig mcp;
    project::SharedControlConfig control;
};

// The MCP and remote-control settings: read once, before the
// start-up task that starts the servers by them; later changes go through
// the services.
LoadedSettings load_settings(StartupBlock& block) {
    auto mcp_loaded = mcp::load_mcp_config(settings_dir());
    block.settings_read(SettingsFile::Mcp, std::move(mcp_loaded.file));
    auto mcp_config = project::new_shared_mcp_config(std::move(mcp_loaded.settings));
    auto control_loaded = control::load_control_config(settings_dir());
    block.settings_read(SettingsFile::Control, std::move(control_loaded.file));
    auto control_config = project::new_shared_control_config(std::move(control_loaded.settings));
    return {std::move(mcp_config), std::move(control_config)};
}

// The command-line hand-over: a project file or deep link given there
// waits in the intake until the front end asks for it. A project file that
// cannot be read is passed over; the log says which and why.
operations::Intake take_command_line(std::span<const std::string> arguments) {
    for (const auto& unreadable : unreadable_project_file_arguments(arguments))
        log::warn(util::kAppLogTarget, "Project file on the command line cannot be read: {}: {}", unreadable.path,
                  unreadable.reason);
    operations::Intake intake;
    intake.pending_open_file = find_project_file_argument(arguments);
    intake.pending_deep_link = find_deep_link_argument(arguments);
    return intake;
}

// The audio threads come and go with captures; the application ends
// whatever still runs before the render loop they feed.
std::shared_ptr<audio::AudioWorkers> start_audio_workers(platform::Subsystems& subsystems) {
    auto audio_workers = std::make_shared<audio::AudioWorkers>();
    auto stop_audio = [audio_workers] { audio_workers->shutdown(); };
    if (!subsystems.add("audio", stop_audio)) stop_audio();
    return audio_workers;
}

// Script top levels run there for the asynchronous front doors; it is ended
// before the task pool whose callers it resumes.
std::shared_ptr<platform::BlockingWorkPool> start_blocking_work(platform::Subsystems& subsystems) {
    auto blocking_work = std::make_shared<platform::BlockingWorkPool>();
    auto stop_blocking_work = [blocking_work] { blocking_work->stop(); };
    if (!subsystems.add("blocking-work", stop_blocking_work)) stop_blocking_work();
    return blocking_work;
}

// The application state: the services and stores every command is
// handed, over the render link, the registry, the settings and the intake.
std::shared_ptr<operations::Services> make_application_state(const std::shared_ptr<platform::HeadlessShell>& shell,
                                                             const std::shared_ptr<platform::Subsystems>& subsystems,
                                                             operations::RenderLink render,
                                                             effects::EffectRegistry registry, LoadedSettings settings,
                                                             operations::Intake intake) {
    operations::ServicesInit init;
    init.render = std::move(render);
    init.effect_registry = std::move(registry);
    init.mcp_config = std::move(settings.mcp);
    init.control_config = std::move(settings.control);
    init.subsystems = subsystems;
    init.audio.workers = start_audio_workers(*subsystems);
    init.blocking_work = start_blocking_work(*subsystems);
    init.events = shell;
    init.intake = std::move(intake);
    return operations::make_services(std::move(init));
}

// The deep-link listener, for the life of the process.
void install_deep_link_listener(const std::shared_ptr<platform::HeadlessShell>& shell) {
    std::weak_ptr<platform::HeadlessShell> weak_shell = shell;
    shell->on_deep_link([weak_shell](std::string_view payload) {
        if (auto s = weak_shell.lock()) handle_deep_link(*s, payload);
    });
}

}  // namespace

util::Status setup_app(const std::shared_ptr<platform::HeadlessShell>& shell, effects::EffectRegistry registry,
                       SetupOptions options) {
    // The order matters: every step after the log file can log, the render
    // queue exists before the state that carries its sending end, the
    // settings are read before the start-up task starts the servers by them,
    // and commands get the services only once they are whole.
    auto block = open_program_log(options);
    log::info(util::kAppLogTarget, "Glowmere Studio started");
    if (auto installed = install_menu(*shell, options); !installed) return installed;
    operations::RenderLink render = start_render_thread(shell, *options.subsystems);
    start_artnet_node(options, block);
    LoadedSettings settings = load_settings(*block);
    operations::Intake intake = take_command_line(options.arguments);
    auto services = make_application_state(shell, options.subsystems, std::move(render), std::move(registry),
                                           std::move(settings), std::move(intake));
    // The start-up task, detached (set-up does not wait for it); then the
    // commands receive the services.
    options.pool->spawn(run_startup_task(services, *options.pool, block));
    shell->manage(services);
    install_deep_link_listener(shell);
    return util::Ok();
}

}  // namespace glowmere::app
