// Engine queries and output settings, run as tasks on the async pool: the
// live slots, the master brightness, the DMX monitor, the LED preview channel
// and interval, and the target frame rate. These wait for room in the render
// queue instead of failing, and all but get_active_effects succeed quietly
// when no render loop was ever started.

#include <optional>
#include <string>
#include <vector>

#include "commands/command_support.hpp"
#include "commands/register_commands.hpp"
#include "effects/parameter_value_json.hpp"
#include "json/writer.hpp"
#include "operations/brightness_operations.hpp"
#include "operations/engine_operations.hpp"

namespace glowmere::commands {
namespace {

using boost::asio::awaitable;

// The settings give the lock's text alone and the send's reason alone.
constexpr ErrorWording kBareWording{"", kRenderLoopNotStarted, "", ""};

// Shared ending of the commands that only pass a setting on: success becomes a null answer, and a
// failure is worded without any prefix.
CommandResult setting_result(const operations::OpStatus& status) {
    if (!status) return util::Err(error_text(status.error(), kBareWording));
    return ok_null();
}

// Builds the array straight into out through the writer, which keeps a reference to it, so out has
// to be declared first. No slots gives []. The key "parameter" must be followed at once by the
// map, since serialize_parameter_map writes exactly the value that belongs to it.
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

// Takes env by value so that the coroutine frame keeps the services alive while the task waits for
// the render loop. The four texts let the caller tell a failed lock, a loop that was never
// started, a failed send and a missing reply apart.
awaitable<CommandResult> get_active_effects(CommandEnv env) {
    auto slots = co_await operations::active_effects(env.services);
    if (!slots)
        co_return util::Err(
            error_text(slots.error(), {kMutexLockPrefix, kRenderLoopNotStarted,
                                       "Render-Nachricht fehlgeschlagen: ", "Render-Antwort fehlgeschlagen: "}));
    co_return ok_raw_json(active_effects_json(*slots));
}

// Nothing is awaited here, yet the body is a coroutine because add_async accepts only bodies that
// return an awaitable. The value goes to the operation as received; its range is not checked at
// this point.
awaitable<CommandResult> set_master_brightness(CommandEnv env, float value) {
    auto stored = operations::set_master_brightness(*env.services, value);
    if (!stored) co_return util::Err(error_text(stored.error(), kBareWording));
    co_return ok_null();
}

// Answers with a bare JSON number instead of an object. The temporary writer is gone at the end of
// its statement, so out is complete before it is moved into the answer.
awaitable<CommandResult> get_master_brightness(CommandEnv env) {
    auto value = operations::master_brightness(*env.services);
    if (!value) co_return util::Err(error_text(value.error(), kBareWording));
    std::string out;
    json::Writer(out, json::Layout::Compact).f32(*value);
    co_return ok_raw_json(std::move(out));
}

}  // namespace

// The bodies run as tasks on the pool, so two calls sent one after the other may overlap; the
// order of their effects is not fixed here.
void register_engine_commands(Dispatcher& d) {
    d.about("List the live slots with their current parameter values", Answer::list("the active slots"));
    d.add_async("get_active_effects", no_args(), Uses::State, get_active_effects);
    d.about("Set the master brightness (0 to 1)", Answer::null());
    d.add_async("set_master_brightness", args(arg<float>("value")), Uses::State, set_master_brightness);
    d.about("Read the master brightness", Answer::number("the master brightness"));
    d.add_async("get_master_brightness", no_args(), Uses::State, get_master_brightness);
    d.about("Choose the universe the DMX monitor reports, by index (null: off)", Answer::null());
    d.add_async("set_dmx_monitor", args(arg<std::optional<Usize>>("index")), Uses::State,
                [](CommandEnv env, std::optional<Usize> index) -> awaitable<CommandResult> {
                    // The test is for presence, not for a nonzero number: index 0 selects the
                    // universe at index 0, while null leaves selected empty and turns the monitor
                    // off.
                    std::optional<std::size_t> selected;
                    if (index) selected = static_cast<std::size_t>(index->value);
                    auto status = co_await operations::set_dmx_monitor(env.services, selected);
                    co_return setting_result(status);
                });
    d.about("Send LED preview frames on an open channel", Answer::null());
    // Subscribing and unsubscribing go through the same operation: a channel id sets the preview
    // channel, and nullopt clears it.
    d.add_async("subscribe_led_preview", args(arg<ChannelArg>("channel")), Uses::State,
                [](CommandEnv env, ChannelArg channel) -> awaitable<CommandResult> {
                    auto status = co_await operations::set_preview_channel(env.services, channel.id);
                    co_return setting_result(status);
                });
    d.about("Stop the LED preview frames", Answer::null());
    // Takes no channel argument, so a caller cannot say which subscription it means to end.
    d.add_async("unsubscribe_led_preview", no_args(), Uses::State, [](CommandEnv env) -> awaitable<CommandResult> {
        auto status = co_await operations::set_preview_channel(env.services, std::nullopt);
        co_return setting_result(status);
    });
    d.about("Send a preview frame every n rendered frames (null: automatic)", Answer::null());
    // Null and 0 stay different values on their way to the operation: null asks for the automatic
    // interval, 0 is passed on as a number. The argument type ends at 255.
    d.add_async("set_preview_interval", args(arg<std::optional<std::uint8_t>>("frames")), Uses::State,
                [](CommandEnv env, std::optional<std::uint8_t> frames) -> awaitable<CommandResult> {
                    auto status = co_await operations::set_preview_interval(env.services, frames);
                    co_return setting_result(status);
                });
    d.about("Set the render loop's frame rate, held to 1 to 240 (0 runs at 1 fps, 1000 at 240)", Answer::null());
    // The limits are not applied in this body: 1000 is handed on as 1000. Success is answered with
    // null, so the caller does not learn which rate is really in use.
    d.add_async("set_target_fps", args(arg<std::uint32_t>("fps")), Uses::State,
                [](CommandEnv env, std::uint32_t fps) -> awaitable<CommandResult> {
                    auto status = co_await operations::set_target_fps(env.services, fps);
                    co_return setting_result(status);
                });
}

}  // namespace glowmere::commands
