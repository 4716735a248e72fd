// Audio input: starting and stopping capture (tasks on the async pool, since
// they wait for the system and the render queue), the input device list, the
// live levels, gain and automatic gain, and reading a soundtrack file.

#include <optional>
#include <string>

#include "audio/audio_levels_json.hpp"
#include "commands/command_support.hpp"
#include "commands/register_commands.hpp"
#include "json/writer.hpp"
#include "operations/audio_operations.hpp"

namespace glowmere::commands {
namespace {

using boost::asio::awaitable;

// The lock's text alone; a closed render queue behind the attach prefix.
constexpr ErrorWording kAudioWording{"", kRenderLoopNotStarted, "Render-Loop Nachricht fehlgeschlagen: ", ""};

// Shared ending of the commands that return no data: success answers null, and a failure becomes
// text through kAudioWording.
CommandResult null_or_error(const operations::OpStatus& status) {
    if (!status) return util::Err(error_text(status.error(), kAudioWording));
    return ok_null();
}

// Both parameters are taken by value because the coroutine may be suspended in co_await after its
// caller has moved on. The frame then owns its copies, where references could dangle.
awaitable<CommandResult> start_audio_capture(CommandEnv env, std::optional<std::string> device_name) {
    auto status = co_await operations::start_audio_capture(env.services, std::move(device_name));
    co_return null_or_error(status);
}

// Takes its environment by value for the same reason as the start command.
awaitable<CommandResult> stop_audio_capture(CommandEnv env) {
    auto status = co_await operations::stop_audio_capture(env.services);
    co_return null_or_error(status);
}

CommandResult list_audio_devices(const CommandEnv& env) {
    auto devices = operations::list_audio_devices(*env.services);
    // Uses the error's detail behind a prefix of its own, unlike the commands that go through
    // kAudioWording.
    if (!devices) return util::Err("Eingabegeraete auflisten fehlgeschlagen: " + devices.error().detail);
    std::string out;
    // The writer fills `out` by reference, so the array must be closed before the string is moved
    // into the result. No devices gives an empty array, not null.
    json::Writer w(out, json::Layout::Compact);
    w.begin_array();
    for (const auto& device : *devices) {
        w.begin_object();
        w.member("name", device.name).member("is_default", device.is_default);
        w.end_object();
    }
    w.end_array();
    return ok_raw_json(std::move(out));
}

CommandResult get_audio_levels(const CommandEnv& env) {
    auto levels = operations::audio_levels(*env.services);
    // The result wraps an optional, so there are two tests: the first catches a failed operation,
    // the second a successful one that has no levels to give. Only after both is the double
    // dereference valid.
    if (!levels) return util::Err(error_text(levels.error(), kAudioWording));
    if (!*levels) return ok_null();
    return ok_json(**levels);
}

CommandResult get_audio_gain_info(const CommandEnv& env) {
    auto info = operations::audio_gain_info(*env.services);
    // Same three outcomes as the levels: an error, null, or an object holding `gain` and `agc`.
    if (!info) return util::Err(error_text(info.error(), kAudioWording));
    if (!*info) return ok_null();
    std::string out;
    json::Writer w(out, json::Layout::Compact);
    w.begin_object();
    w.member("gain", (*info)->gain).member("agc", (*info)->agc);
    w.end_object();
    return ok_raw_json(std::move(out));
}

// The environment stays unnamed because reading a file needs none of the services, in line with
// Uses::Nothing at its registration.
CommandResult read_audio_file(const CommandEnv&, std::string path) {
    auto bytes = operations::read_audio_file(path);
    if (!bytes) return util::Err("Audio file could not be read: " + bytes.error().detail);
    // Moves the content out of the result, which spares a copy of a possibly large file.
    return ok_bytes(std::move(bytes).value());
}

}  // namespace

// Each description stands directly before the registration it belongs to, so the two calls have to
// be moved or removed together. The argument names are what callers must send; renaming one breaks
// them.
void register_audio_commands(Dispatcher& d) {
    d.about("Start capturing audio from an input device (absent: the default one)", Answer::null());
    // An absent deviceName reaches the handler as an empty optional, which it passes on unchanged.
    d.add_async("start_audio_capture", args(arg<std::optional<std::string>>("deviceName")), Uses::State,
                start_audio_capture);
    d.about("Stop the audio capture", Answer::null());
    // Registered as asynchronous like the start command, since its handler is a coroutine; the
    // plain functions below use the synchronous forms.
    d.add_async("stop_audio_capture", no_args(), Uses::State, stop_audio_capture);
    // The device list needs no running capture, only the audio system the
    // services hold.
    d.about("List the audio input devices", Answer::list("input devices"));
    d.add_sync("list_audio_devices", no_args(), Uses::State, list_audio_devices);
    d.about("Read the live audio levels", Answer::object("the levels").or_null());
    // The or_null in the description matches the handler's null answer; keep the two in step.
    d.add_sync("get_audio_levels", no_args(), Uses::State, get_audio_levels);
    d.about("Set the audio input gain", Answer::null());
    // The lambda only adapts the operation's status to a command result; no range check on the
    // gain happens at this level.
    d.add_sync("set_audio_gain", args(arg<float>("gain")), Uses::State,
               [](const CommandEnv& env, float gain) -> CommandResult {
                   return null_or_error(operations::set_audio_gain(*env.services, gain));
               });
    d.about("Switch the automatic gain control on or off", Answer::null());
    d.add_sync("set_audio_agc", args(arg<bool>("enabled")), Uses::State,
               [](const CommandEnv& env, bool enabled) -> CommandResult {
                   return null_or_error(operations::set_audio_agc(*env.services, enabled));
               });
    d.about("Read the gain and whether automatic gain control is on", Answer::object("gain and agc").or_null());
    d.add_sync("get_audio_gain_info", no_args(), Uses::State, get_audio_gain_info);
    d.about("Read a soundtrack file", Answer::bytes("the file's content"));
    // The one command here registered through add_file_sync, and the one that uses no state.
    d.add_file_sync("read_audio_file", args(arg<std::string>("path")), Uses::Nothing, read_audio_file);
}

}  // namespace glowmere::commands
