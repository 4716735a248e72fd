// Engine queries and output settings, run as tasks on the async pool: the
// live slots, the master brightness, the DMX monitor, the LED preview channel
// and interval, and the target frame rate. These wait for room in the render
// queue instead of failing, and all but get_active_effects succeed quietly
// when no render loop was ever started.

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "commands/command_support.hpp"
#include "commands/register_commands.hpp"
#include "effects/parameter_value_json.hpp"
#include "engine/render_queue_async.hpp"
#include "engine/render_reply_async.hpp"
#include "json/writer.hpp"

namespace glowmere::commands {
namespace {

using boost::asio::awaitable;

// The common steps of the sending commands: copy the sending end (a poisoned
// lock gives its bare text), succeed without a render loop, otherwise wait
// for room and fail only when the render loop has ended.
awaitable<CommandResult> send_waiting(CommandEnv env, engine::RenderCommand message) {
    auto sender = copy_render_sender(env.state, "");
    if (!sender) co_return util::Err(std::move(sender).error());
    if (!*sender) co_return ok_null();
    engine::RenderSender queue = std::move(**sender);
    auto outcome = co_await engine::send_render_command_async(std::move(queue), std::move(message));
    if (!outcome.sent()) co_return util::Err(std::string(outcome.reason()));
    co_return ok_null();
}

std::string active_effects_json(const std::vector<engine::ActiveEffectInfo>& slots) {
    std::string out;
    json::Writer w(out, json::Layout::Compact);
    w.begin_array();
    for (const auto& slot : slots) {
        w.begin_object();
        w.member("slot_id", slot.slot_id).member("effect_id", slot.effect_id);
        w.member("target_fixture_ids", slot.target_fixture_ids);
        w.key("parameter");
        effects::serialize_parameter_map(w, slot.parameter);
        w.end_object();
    }
    w.end_array();
    return out;
}

awaitable<CommandResult> get_active_effects(CommandEnv env) {
    auto sender = copy_render_sender(env.state, kMutexLockPrefix);
    if (!sender) co_return util::Err(std::move(sender).error());
    if (!*sender) co_return util::Err(std::string(kRenderLoopNotStarted));
    std::promise<std::vector<engine::ActiveEffectInfo>> reply;
    auto answer = reply.get_future();
    // Named, not temporaries: g++ 12 may destroy temporaries of a co_await
    // operand twice.
    engine::RenderSender queue = std::move(**sender);
    engine::RenderCommand query{engine::GetActiveEffects{std::move(reply)}};
    auto outcome = co_await engine::send_render_command_async(std::move(queue), std::move(query));
    if (!outcome.sent()) co_return util::Err(with_reason("Render-Nachricht fehlgeschlagen: ", outcome.reason()));
    auto slots = co_await engine::await_render_reply(std::move(answer));
    if (!slots) co_return util::Err(with_reason("Render-Antwort fehlgeschlagen: ", engine::kQueueClosedReason));
    co_return ok_raw_json(active_effects_json(*slots));
}

awaitable<CommandResult> set_master_brightness(CommandEnv env, float value) {
    // Raised to 0 before the lock, lowered to 1 under it (NaN counts as 0).
    if (!(value >= 0.0f)) value = 0.0f;
    std::optional<engine::RenderSender> sender;
    {
        auto locked = env.state->lock();
        if (!locked) co_return util::Err(std::string(util::kPoisonedLockText));
        value = std::min(value, 1.0f);
        (*locked)->master_brightness = value;
        sender = (*locked)->render_sender;
    }
    if (!sender) co_return ok_null();
    engine::RenderSender queue = std::move(*sender);
    engine::RenderCommand message{engine::SetMasterBrightness{value}};
    auto outcome = co_await engine::send_render_command_async(std::move(queue), std::move(message));
    if (!outcome.sent()) co_return util::Err(std::string(outcome.reason()));
    co_return ok_null();
}

awaitable<CommandResult> get_master_brightness(CommandEnv env) {
    float value = 1.0f;
    {
        auto locked = env.state->lock();
        if (!locked) co_return util::Err(std::string(util::kPoisonedLockText));
        value = (*locked)->master_brightness;
    }
    std::string out;
    json::Writer(out, json::Layout::Compact).f32(value);
    co_return ok_raw_json(std::move(out));
}

}  // namespace

void register_dmx_monitor_commands(Dispatcher& d) {
    d.add_async("get_active_effects", no_args(), Uses::State, get_active_effects);
    d.add_async("set_master_brightness", args(arg<float>("value")), Uses::State, set_master_brightness);
    d.add_async("get_master_brightness", no_args(), Uses::State, get_master_brightness);
    d.add_async("set_dmx_monitor", args(arg<std::optional<Usize>>("index")), Uses::State,
                [](CommandEnv env, std::optional<Usize> index) -> awaitable<CommandResult> {
                    std::optional<std::size_t> selected;
                    if (index) selected = static_cast<std::size_t>(index->value);
                    engine::RenderCommand message{engine::SetDmxMonitor{selected}};
                    co_return co_await send_waiting(std::move(env), std::move(message));
                });
    d.add_async("subscribe_led_preview", args(arg<ChannelArg>("channel")), Uses::State,
                [](CommandEnv env, ChannelArg channel) -> awaitable<CommandResult> {
                    engine::RenderCommand message{engine::SetPreviewChannel{channel.id}};
                    co_return co_await send_waiting(std::move(env), std::move(message));
                });
    d.add_async("unsubscribe_led_preview", no_args(), Uses::State, [](CommandEnv env) -> awaitable<CommandResult> {
        engine::RenderCommand message{engine::SetPreviewChannel{std::nullopt}};
                    co_return co_await send_waiting(std::move(env), std::move(message));
    });
    d.add_async("set_preview_interval", args(arg<std::optional<std::uint8_t>>("frames")), Uses::State,
                [](CommandEnv env, std::optional<std::uint8_t> frames) -> awaitable<CommandResult> {
                    engine::RenderCommand message{engine::SetPreviewInterval{frames}};
                    co_return co_await send_waiting(std::move(env), std::move(message));
                });
    d.add_async("set_target_fps", args(arg<std::uint32_t>("fps")), Uses::State,
                [](CommandEnv env, std::uint32_t fps) -> awaitable<CommandResult> {
                    engine::RenderCommand message{engine::SetTargetFps{fps}};
                    co_return co_await send_waiting(std::move(env), std::move(message));
                });
}

}  // namespace glowmere::commands
