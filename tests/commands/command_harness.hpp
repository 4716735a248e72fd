#pragma once

// Runs command bodies through the real dispatcher with a recording shell and
// an application state whose render queue the test holds the receiving end
// of, so every message a command sends can be inspected (or left unread to
// fill the queue).

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/app_state.hpp"
#include "commands/dispatcher.hpp"
#include "commands/register_commands.hpp"
#include "effects/builtin/register_builtin_effects.hpp"
#include "engine/render_queue.hpp"
#include "json/reader.hpp"
#include "platform/recording_shell.hpp"
#include "platform/task_pool.hpp"

namespace glowmere::testing {

struct CommandReplyView {
    bool ok = false;
    std::string json;  // the result as compact JSON (ok), or the rejection as JSON
    // The rejection's text (error) or, for a JSON-text result, the string's content.
    std::string text() const {
        auto v = nlohmann::json::parse(json);
        return v.is_string() ? v.get<std::string>() : json;
    }
    nlohmann::json value() const { return nlohmann::json::parse(json); }
};

class CommandHarness {
public:
    struct Options {
        bool render_loop = true;
        std::size_t queue_capacity = engine::kRenderQueueCapacity;
    };

    CommandHarness() : CommandHarness(Options{}) {}
    explicit CommandHarness(Options options)
        : shell_(std::make_shared<platform::RecordingShell>()),
          dispatcher_(commands::DispatcherContext{shell_, [this] { return state_; }, pool_.executor()}) {
        app::AppState initial;
        effects::register_builtin_effects(initial.effect_registry);
        if (options.render_loop) {
            auto [sender, receiver] = engine::make_render_queue(options.queue_capacity);
            initial.render_sender = std::move(sender);
            receiver_.emplace(std::move(receiver));
        }
        state_ = app::make_app_state_handle(std::move(initial));
        commands::register_all_commands(dispatcher_);
    }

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
        platform::CommandCall call{name, payload.ok() ? std::move(payload).value() : json::Value(),
                                   [promise](platform::CommandReply reply) {
                                       promise->set_value(
                                           {reply.kind != platform::CommandReply::Kind::Error, reply.json});
                                   }};
        EXPECT_TRUE(dispatcher_.dispatch(call)) << name;
        return answer;
    }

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
        auto locked = state_->lock_ignoring_poison();
        return locked->render_sender ? locked->render_sender->queued() : 0;
    }
    // Puts messages on the queue until it is full.
    void fill_queue() {
        auto sender = *state_->lock_ignoring_poison()->render_sender;
        while (sender.try_send(engine::RenderCommand{engine::PlaySequence{}}).sent()) {
        }
    }
    // The render loop has ended: its receiving end is gone.
    void close_queue() { receiver_.reset(); }

    // An earlier holder failed while holding the state's lock.
    void poison_state() {
        try {
            auto locked = state_->lock();
            throw std::runtime_error("failure while locked");
        } catch (const std::runtime_error&) {
        }
        ASSERT_TRUE(state_->is_poisoned());
    }

    // Changes the state directly (ignoring poison).
    template <class F>
    void with_state(F&& f) {
        auto guard = state_->lock_ignoring_poison();
        f(*guard);
    }

    std::vector<platform::RecordingShell::Event> events() const { return shell_->events(); }
    void clear_events() { shell_->clear(); }
    platform::RecordingShell& shell() { return *shell_; }
    std::optional<engine::RenderReceiver>& receiver() { return receiver_; }

private:
    platform::TaskPool pool_{1};
    std::shared_ptr<platform::RecordingShell> shell_;
    app::AppStateHandle state_;
    std::optional<engine::RenderReceiver> receiver_;
    commands::Dispatcher dispatcher_;
};

}  // namespace glowmere::testing
