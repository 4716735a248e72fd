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

// The hand-over passes over a project file that cannot be read; the log says
// which and why.
void warn_unreadable_project_files(std::span<const std::string> arguments) {
    for (const auto& unreadable : unreadable_project_file_arguments(arguments))
        log::warn(util::kAppLogTarget, "Project file on the command line cannot be read: {}: {}", unreadable.path,
                  unreadable.reason);
}

}  // namespace

util::Status setup_app(const std::shared_ptr<platform::HeadlessShell>& shell, effects::EffectRegistry registry,
                       SetupOptions options) {
    // The order matters: the log file first, so every later step can log;
    // the menu is the only step that can fail, so nothing has started
    // threads yet when it does; commands get the services only once they are
    // whole. The log file is skipped silently without a data directory; the
    // temporary files that writes killed mid-way left beside the stores go.
    // WARN and ERROR lines also go to standard error, where the start-up
    // block says where the files are and, as each door settles, where it
    // listens.
    const auto data_dir = platform::app_data_dir();
    init_program_log(data_dir, options.stderr_writer);
    if (data_dir) {
        if (const std::size_t removed = project::sweep_store_temporaries(*data_dir); removed > 0)
            log::info(util::kAppLogTarget, "Removed {} abandoned temporary files from the data directory", removed);
    }
    auto block = make_startup_block(options);
    block->header(kAppVersion, data_dir);

    log::info(util::kAppLogTarget, "Glowmere Studio started");

    // No power assertion: Linux has no App Nap to keep the render loop from,
    // so nothing is taken and nothing is logged.

    // The menu; the only step that can fail set-up.
    auto menu =
        options.build_menu ? options.build_menu() : util::Result<platform::MenuBar>(build_app_menu(kProductName));
    if (!menu) return util::Err(menu.error());
    if (auto installed = install_app_menu(*shell, std::move(*menu)); !installed) return installed;

    // The render loop; it runs until the application stops it.
    auto render_loop = engine::start_render_loop(engine::RenderLoopOptions{shell, nullptr, nullptr, nullptr});
    if (!render_loop) panic_here(render_loop.error());
    engine::RenderSender render_sender = std::move(render_loop->sender);
    auto slot_gate = std::move(render_loop->slot_gate);
    register_render_loop(*options.subsystems, render_sender, std::move(render_loop->thread));

    // The Art-Net node, answering polls with the version's major and minor
    // bytes; it runs until the application stops.
    const auto version_bytes = version_major_minor(kAppVersion);
    auto stop_responder = start_artpoll_responder(
        *options.pool, discovery::NodeVersion{version_bytes[0], version_bytes[1]}, report_artnet_node(block));
    if (!options.subsystems->add("artpoll-responder", stop_responder)) stop_responder();

    // Settings, read once; later changes go through the services.
    auto mcp_loaded = mcp::load_mcp_config(settings_dir());
    block->settings_read(SettingsFile::Mcp, std::move(mcp_loaded.file));
    auto mcp_config = project::new_shared_mcp_config(std::move(mcp_loaded.settings));
    auto control_loaded = control::load_control_config(settings_dir());
    block->settings_read(SettingsFile::Control, std::move(control_loaded.file));
    auto control_config = project::new_shared_control_config(std::move(control_loaded.settings));

    // A project file or deep link on the command line waits in the intake
    // until the front end asks for it.
    warn_unreadable_project_files(options.arguments);
    auto open_file = find_project_file_argument(options.arguments);
    auto deep_link = find_deep_link_argument(options.arguments);

    // The application's services and stores.
    operations::ServicesInit init;
    init.render = operations::RenderLink(std::move(render_sender), std::move(slot_gate));
    init.effect_registry = std::move(registry);
    init.mcp_config = std::move(mcp_config);
    init.control_config = std::move(control_config);
    init.subsystems = options.subsystems;
    // The audio threads come and go with captures; the application ends
    // whatever still runs before the render loop they feed.
    auto audio_workers = std::make_shared<audio::AudioWorkers>();
    auto stop_audio = [audio_workers] { audio_workers->shutdown(); };
    if (!options.subsystems->add("audio", stop_audio)) stop_audio();
    init.audio.workers = audio_workers;
    // Script top levels run there for the asynchronous front doors; it is
    // ended before the task pool whose callers it resumes.
    auto blocking_work = std::make_shared<platform::BlockingWorkPool>();
    auto stop_blocking_work = [blocking_work] { blocking_work->stop(); };
    if (!options.subsystems->add("blocking-work", stop_blocking_work)) stop_blocking_work();
    init.blocking_work = blocking_work;
    init.events = shell;
    init.intake.pending_open_file = std::move(open_file);
    init.intake.pending_deep_link = std::move(deep_link);
    std::shared_ptr<operations::Services> services = operations::make_services(std::move(init));

    // The start-up task, detached: set-up does not wait for it.
    options.pool->spawn(run_startup_task(services, *options.pool, block));

    // Commands receive the services from now on.
    shell->manage(services);

    // The deep-link listener, for the life of the process.
    std::weak_ptr<platform::HeadlessShell> weak_shell = shell;
    shell->on_deep_link([weak_shell](std::string_view payload) {
        if (auto s = weak_shell.lock()) handle_deep_link(*s, payload);
    });
    return util::Ok();
}

}  // namespace glowmere::app
