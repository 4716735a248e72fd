// seeds: fuzz/bridge_lines
// Bridge lines through the real dispatcher with every real command: any
// input, split into lines, is answered without a crash, and every call gets
// its answer. The render loop is a stand-in that drops what it is sent (so
// queries are refused rather than answered).
//
// Commands write files at paths from the input: the target first locks
// itself into a jail of its own (see fuzz_jail.hpp). Where that is not
// possible, lines that name a path or ask to reveal a file are skipped.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "commands/dispatcher.hpp"
#include "commands/register_commands.hpp"
#include "effects/builtin/register_builtin_effects.hpp"
#include "engine/render_queue.hpp"
#include "fuzz_jail.hpp"
#include "fuzz_support.hpp"
#include "operations/services.hpp"
#include "platform/headless_shell.hpp"
#include "platform/line_reader.hpp"
#include "platform/line_writer.hpp"
#include "platform/stdio_bridge.hpp"
#include "platform/task_pool.hpp"

using namespace glowmere;

namespace {

bool g_jailed = false;

struct Program {
    int null_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    std::shared_ptr<platform::LineWriter> output = std::make_shared<platform::LineWriter>(null_fd);
    std::shared_ptr<platform::HeadlessShell> shell = std::make_shared<platform::HeadlessShell>(output);
    platform::TaskPool pool{2};
    engine::RenderReceiver receiver;
    std::shared_ptr<operations::Services> services;
    std::unique_ptr<commands::Dispatcher> dispatcher;
    std::unique_ptr<platform::StdioBridge> bridge;

    explicit Program(std::pair<engine::RenderSender, engine::RenderReceiver> queue)
        : receiver(std::move(queue.second)) {
        operations::ServicesInit init;
        effects::register_builtin_effects(init.effect_registry);
        init.render = operations::RenderLink(std::move(queue.first));
        services = operations::make_services(std::move(init));
        shell->manage(services);
        dispatcher = std::make_unique<commands::Dispatcher>(commands::DispatcherContext{
            shell, [s = services]() -> operations::ServicesHandle { return s; }, pool.executor()});
        commands::register_all_commands(*dispatcher);
        // A smaller line cap than the program's, so long lines are tried too.
        bridge = std::make_unique<platform::StdioBridge>(
            shell, output, [d = dispatcher.get()](platform::CommandCall& call) { return d->dispatch(call); }, 4096);
    }

    // What the stand-in render loop does with each message: nothing.
    void drop_render_messages() {
        while (engine::try_recv_render_command(receiver).status == engine::RecvStatus::Message) {
        }
    }
};

Program& program() {
    static Program* instance = new Program(engine::make_render_queue());
    return *instance;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    g_jailed = fuzz::enter_jail(*argc, *argv);
    if (!g_jailed) std::fputs("bridge_lines: no jail possible, lines naming a path are skipped\n", stderr);
    (void)program();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::as_text(data, size);
    if (!g_jailed && (text.find("path") != std::string_view::npos || text.find("reveal") != std::string_view::npos))
        return 0;
    Program& p = program();
    platform::LineReader reader(4096);
    const platform::LineReader::Handler handler{[&](std::string_view line) { p.bridge->handle_line(line); },
                                                [&](std::string_view) {}};
    reader.feed(text, handler);
    reader.finish(handler);
    // Every call is answered: asynchronous ones once their message is dropped.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
        p.drop_render_messages();
        if (p.bridge->wait_for_pending(std::chrono::milliseconds(1))) break;
        fuzz::check(std::chrono::steady_clock::now() < deadline);
    }
    return 0;
}
