#include "app/setup.hpp"

#include "app/app_config.hpp"
#include "app/artpoll_responder_start.hpp"
#include "app/command_line.hpp"
#include "app/deep_link.hpp"
#include "app/file_logger.hpp"
#include "app/native_menu.hpp"
#include "app/startup_task.hpp"
#include "audio/audio_workers.hpp"
#include "app/panic.hpp"
#include "control/control_config_load.hpp"
#include "engine/render_loop.hpp"
#include "mcp/mcp_config_load.hpp"
#include "operations/services.hpp"
#include "platform/data_directory.hpp"
#include "platform/power_assertion.hpp"
#include "project/store_sweep.hpp"
#include "util/log.hpp"
#include "util/log_targets.hpp"

namespace glowmere::app {
namespace {

void take_app_nap_assertion() {
    auto assertion =
        platform::take_power_assertion("PreventUserIdleSystemSleep", "Art-Net DMX output requires precise timing");
    if (assertion.code != 0)
        log::warn(util::kAppLogTarget, "Failed to disable App Nap: IOPMAssertion error {}", assertion.code);
    else log::info(util::kAppLogTarget, "macOS App Nap disabled (IOPMAssertion ID: {})", assertion.id);
}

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

}  // namespace

util::Status setup_app(const std::shared_ptr<platform::HeadlessShell>& shell, effects::EffectRegistry registry,
                       SetupOptions options) {
    // The order matters: the log file first, so every later step can log;
    // the menu is the only step that can fail, so nothing has started
    // threads yet when it does; commands get the services only once they are
    // whole. The log file is skipped silently without a data directory; the
    // temporary files that writes killed mid-way left beside the stores go.
    if (auto dir = platform::app_data_dir()) {
        init_file_logger(*dir);
        if (const std::size_t removed = project::sweep_store_temporaries(*dir); removed > 0)
            log::info(util::kAppLogTarget, "Removed {} abandoned temporary files from the data directory", removed);
    }

    log::info(util::kAppLogTarget, "Glowmere Studio started");

    // Keep the system from idling.
    take_app_nap_assertion();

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
    auto stop_responder =
        start_artpoll_responder(*options.pool, discovery::NodeVersion{version_bytes[0], version_bytes[1]});
    if (!options.subsystems->add("artpoll-responder", stop_responder)) stop_responder();

    // Settings, read once; later changes go through the services.
    auto mcp_config = project::new_shared_mcp_config(mcp::load_mcp_config(settings_dir()));
    auto control_config = project::new_shared_control_config(control::load_control_config(settings_dir()));

    // A project file or deep link on the command line waits in the intake
    // until the front end asks for it.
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
    options.pool->spawn(run_startup_task(services, *options.pool));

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
