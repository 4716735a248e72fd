#pragma once

// Runs command bodies through the real dispatcher with a recording shell and
// the application's services, whose render queue the test holds the receiving
// end of, so every message a command sends can be inspected (or left unread
// to fill the queue).

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "commands/dispatcher.hpp"
#include "commands/register_commands.hpp"
#include "effects/builtin/register_builtin_effects.hpp"
#include "engine/render_queue.hpp"
#include "json/reader.hpp"
#include "operations/services.hpp"
#include "support/recording_shell.hpp"
#include "platform/task_pool.hpp"

namespace glowmere::testing {

struct CommandReplyView {
    bool ok = false;
    std::string json;                   // the result as compact JSON (ok), or the rejection as JSON
    std::thread::id answered_on{};      // the thread that answered the call
    bool is_bytes = false;              // a result of kind bytes
    std::vector<std::uint8_t> bytes{};  // its content
    // The rejection's text (error) or, for a JSON-text result, the string's content.
    std::string text() const {
        auto v = nlohmann::json::parse(json);
        return v.is_string() ? v.get<std::string>() : json;
    }
    nlohmann::json value() const { return nlohmann::json::parse(json); }
};

// The stores as one view for tests that set up or check state directly.
struct StateView {
    std::vector<project::Device>& devices;
    std::optional<std::string>& network_interface;
    project::LedLayout& led_layout;
    float& master_brightness;
};

class CommandHarness {
public:
    struct Options {
        bool render_loop = true;
        std::size_t queue_capacity = engine::kRenderQueueCapacity;
        audio::CaptureEnvironment audio{};  // parts left null: the application's defaults
    };

    CommandHarness() : CommandHarness(Options{}) {}
    explicit CommandHarness(Options options)
        : shell_(std::make_shared<glowmere::testing::RecordingShell>()),
          dispatcher_(commands::DispatcherContext{shell_, [this] { return services_; }, pool_.executor()}) {
        operations::ServicesInit init;
        effects::register_builtin_effects(init.effect_registry);
        init.audio = options.audio;
        init.events = shell_;
        if (options.render_loop) {
            auto [sender, receiver] = engine::make_render_queue(options.queue_capacity);
            init.render = operations::RenderLink(std::move(sender));
            receiver_.emplace(std::move(receiver));
        }
        services_ = operations::make_services(std::move(init));
        commands::register_all_commands(dispatcher_);
    }
    // Torn down in the application's order: the audio threads, which post
    // their answers to the pool, are joined before the pool's context goes,
    // and the pool's threads end before the objects their tasks touch.
    ~CommandHarness() {
        if (services_ && services_->audio.workers) services_->audio.workers->shutdown();
        pool_.stop();
    }
    CommandHarness(const CommandHarness&) = delete;
    CommandHarness& operator=(const CommandHarness&) = delete;

    // Calls `name` with the arguments given as JSON text and waits for the
    // answer (asynchronous commands too, at most 10 s).
    CommandReplyView call(const std::string& name, const std::string& args_json = "{}") {
        auto answer = start(name, args_json);
        if (answer.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            ADD_FAILURE() << name << " was not answered";
            return {false, "\"<no answer>\""};
        }
        return answer.get();
    }

    // Starts a call; the future is ready once it is answered.
    std::future<CommandReplyView> start(const std::string& name, const std::string& args_json) {
        auto promise = std::make_shared<std::promise<CommandReplyView>>();
        auto answer = promise->get_future();
        auto payload = json::parse(args_json);
        EXPECT_TRUE(payload.ok()) << args_json;
        platform::CommandCall call{
            name, payload.ok() ? std::move(payload).value() : json::Value(), [promise](platform::CommandReply reply) {
                const bool is_bytes = reply.kind == platform::CommandReply::Kind::OkBytes;
                promise->set_value({reply.kind != platform::CommandReply::Kind::Error, reply.json,
                                    std::this_thread::get_id(), is_bytes, std::move(reply.bytes)});
            }};
        EXPECT_TRUE(dispatcher_.dispatch(call)) << name;
        return answer;
    }

    // Whether the dispatcher answers `name` at all, and every name it answers.
    bool has(const std::string& name) const { return dispatcher_.has(name); }
    std::vector<std::string> names() const { return dispatcher_.names(); }

    // Every message waiting in the render queue, in order.
    std::vector<engine::RenderCommand> take_messages() {
        std::vector<engine::RenderCommand> out;
        for (;;) {
            auto got = engine::try_recv_render_command(*receiver_);
            if (got.status != engine::RecvStatus::Message) return out;
            out.push_back(std::move(*got.message));
        }
    }
    std::size_t queued() {
        auto sender = services_->render.sender();
        return sender ? sender->queued() : 0;
    }
    // Puts messages on the queue until it is full.
    void fill_queue() {
        auto sender = *services_->render.sender();
        while (sender.try_send(engine::RenderCommand{engine::PlaySequence{}}).sent()) {
        }
    }
    // The render loop has ended: its receiving end is gone.
    void close_queue() { receiver_.reset(); }

    // An earlier holder failed while holding a store's lock.
    void poison_state() {
        try {
            auto locked = services_->devices->lock();
            throw std::runtime_error("failure while locked");
        } catch (const std::runtime_error&) {
        }
        ASSERT_TRUE(services_->state_poisoned());
    }

    // Changes the stores directly (ignoring poison).
    template <class F>
    void with_state(F&& f) {
        auto devices = services_->devices->lock_ignoring_poison();
        auto layout = services_->layout->lock_ignoring_poison();
        auto brightness = services_->brightness->lock_ignoring_poison();
        StateView view{devices->devices, devices->network_interface, *layout, *brightness};
        f(view);
    }

    const operations::Services& services() const { return *services_; }

    std::vector<glowmere::testing::RecordingShell::Event> events() const { return shell_->events(); }
    void clear_events() { shell_->clear(); }
    glowmere::testing::RecordingShell& shell() { return *shell_; }
    std::optional<engine::RenderReceiver>& receiver() { return receiver_; }

private:
    platform::TaskPool pool_{1};
    std::shared_ptr<glowmere::testing::RecordingShell> shell_;
    std::shared_ptr<operations::Services> services_;
    std::optional<engine::RenderReceiver> receiver_;
    commands::Dispatcher dispatcher_;
};

}  // namespace glowmere::testing
