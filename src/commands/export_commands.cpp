// The four export commands: check the arguments in the documented order,
// run the export on a thread of its own and answer with its statistics.
// Every other command is answered while an export runs.

#include <cstdint>
#include <string>

#include <fmt/format.h>

#include "commands/command_support.hpp"
#include "commands/register_commands.hpp"
#include "engine/timeline/sequence_json.hpp"
#include "json/writer.hpp"
#include "operations/export_job.hpp"

namespace glowmere::commands {
namespace {

using boost::asio::awaitable;
using operations::ExportFormat;

// Serves the failures that export_error_text has no text of its own for. Send and reply failures
// get no prefix.
constexpr ErrorWording kExportWording{kMutexLockPrefix, kRenderLoopNotStarted, "", ""};

// The frame rates an export takes are its format's (1 up to 120 for SCN, up
// to 255 for the other formats); the operation refuses others too.
std::string framerate_text(ExportFormat format, std::uint32_t framerate) {
    // The lookup result is used without a null test, so each format that reaches this function
    // needs an entry in the format table. For SCN and a rate of 150 the text ends in "150
    // (erlaubt: 1-120)".
    const operations::FramerateRange range = operations::find_export_format(format)->framerates;
    return fmt::format("Ungueltige Framerate: {} (erlaubt: {}-{})", framerate, range.lowest, range.highest);
}

// Both ends of the range are allowed: SCN takes 120 and refuses 121, and 0 is refused for every
// format. Doing this here answers a bad rate before any export is started.
util::Status check_framerate(ExportFormat format, std::uint32_t framerate) {
    if (!operations::find_export_format(format)->framerates.contains(framerate))
        return util::Err(framerate_text(format, framerate));
    return util::Ok();
}

// The last three members are left out, not written as null, when the export did not supply them.
// The tests ask for presence, so a supplied count of 0 is still written.
std::string stats_json(const exports::ExportStats& stats) {
    std::string out;
    json::Writer w(out, json::Layout::Compact);
    w.begin_object();
    w.member("frame_count", stats.frame_count).member("duration_ms", stats.duration_ms);
    w.member("file_size", stats.file_size);
    if (stats.bytes_per_frame) w.member("bytes_per_frame", *stats.bytes_per_frame);
    if (stats.packet_count) w.member("packet_count", *stats.packet_count);
    if (stats.universe_count) w.member("universe_count", *stats.universe_count);
    w.end_object();
    return out;
}

// The checks every export makes before it looks at the devices, in their
// order: the sequence, then the frame rate.
util::Result<operations::ExportRequest> checked_request(ExportFormat format, const std::string& sequence_json,
                                                        std::string path, std::uint32_t framerate,
                                                        std::string device_id) {
    // The first failure returns, so a call with both a broken sequence and a bad frame rate hears
    // only about the sequence.
    auto sequence = engine::parse_sequence_json(sequence_json);
    if (!sequence) return util::Err("Ungueltige Sequence-JSON: " + sequence.error());
    if (auto rate = check_framerate(format, framerate); !rate) return util::Err(std::move(rate).error());
    // Filled only after both checks have passed. The path and the device id are taken over
    // unchecked; a device without fixtures is reported later by the operation.
    operations::ExportRequest request;
    request.format = format;
    request.sequence = std::move(sequence).value();
    request.framerate = framerate;
    request.device_id = std::move(device_id);
    request.path = std::move(path);
    return request;
}

// Needs the format and frame rate besides the error so that a rate refused by the operation reads
// the same as one refused by check_framerate. An error kind without a case here falls through to
// the general wording.
std::string export_error_text(const operations::OperationError& error, ExportFormat format, std::uint32_t framerate) {
    switch (error.kind) {
        case operations::ErrorKind::NoDevicesWithFixtures: return "Keine Geraete mit Fixtures konfiguriert.";
        case operations::ErrorKind::DeviceWithoutFixtures: return "Keine Fixtures in diesem Device konfiguriert.";
        case operations::ErrorKind::UnknownExportFormat: return "Unbekanntes Exportformat";
        case operations::ErrorKind::FramerateOutOfRange: return framerate_text(format, framerate);
        default: return error_text(error, kExportWording);
    }
}

// Common last step of all four exports. The task is suspended while the export runs, so it holds
// no thread of the async pool in the meantime.
awaitable<CommandResult> run_export(CommandEnv env, operations::ExportRequest request) {
    // Copied out before the request is moved into the job, because the error text below still
    // needs both.
    const ExportFormat format = request.format;
    const std::uint32_t framerate = request.framerate;
    // The awaitable is named before it is awaited, not left as a temporary: g++ 12 may destroy
    // temporaries of a co_await operand twice, and this one is given the whole request. The
    // callers of run_export do the same.
    auto job = operations::run_export_job(env.services, std::move(request));
    auto stats = co_await std::move(job);
    if (!stats) co_return util::Err(export_error_text(stats.error(), format, framerate));
    co_return ok_raw_json(stats_json(*stats));
}

// Body for the formats that differ only in their ExportFormat. The leading format parameter does
// not fit the dispatcher's signature, so the registrations wrap it in a lambda that fixes the
// format.
awaitable<CommandResult> export_single(ExportFormat format, CommandEnv env, std::string sequence_json, std::string path,
                                       std::uint32_t framerate, std::string device_id) {
    auto request = checked_request(format, sequence_json, std::move(path), framerate, std::move(device_id));
    if (!request) co_return util::Err(std::move(request).error());
    auto result = run_export(std::move(env), std::move(request).value());
    co_return co_await std::move(result);
}

// The variant is checked last: a call with frame rate 300 and an unknown variant is answered with
// the frame rate text. The rate is checked against the serial format before the variant is known,
// which holds for both because their ranges are the same, 1 to 255.
awaitable<CommandResult> export_tpm2(CommandEnv env, std::string sequence_json, std::string path,
                                     std::uint32_t framerate, std::string device_id, std::string variant) {
    auto request =
        checked_request(ExportFormat::Tpm2Serial, sequence_json, std::move(path), framerate, std::move(device_id));
    if (!request) co_return util::Err(std::move(request).error());
    // The comparison is exact, so "Net" or an empty variant is refused.
    if (variant != "serial" && variant != "net")
        co_return util::Err("Unbekannte TPM2-Variante: '" + variant + "' (erwartet 'serial' oder 'net')");
    // The request already carries the serial format, so only net needs a change. It has to happen
    // before run_export, which takes the format for its error texts from the request.
    if (variant == "net") request->format = ExportFormat::Tpm2Net;
    auto result = run_export(std::move(env), std::move(request).value());
    co_return co_await std::move(result);
}

// Passes an empty device id, since this export covers every device with fixtures instead of a
// chosen one.
awaitable<CommandResult> export_artnet_stream(CommandEnv env, std::string sequence_json, std::string path,
                                              std::uint32_t framerate) {
    auto request = checked_request(ExportFormat::ArtnetStream, sequence_json, std::move(path), framerate, {});
    if (!request) co_return util::Err(std::move(request).error());
    auto result = run_export(std::move(env), std::move(request).value());
    co_return co_await std::move(result);
}

}  // namespace

// The argument lists must follow the order of the body's parameters. Sequence, path, device id and
// variant all reach the bodies as strings, so a swapped pair would compile and only go wrong at
// run time.
void register_export_commands(Dispatcher& d) {
    d.about("Render a sequence offline into an .scn file for one device", Answer::object("the export summary"));
    d.add_async("export_scn",
                args(json_arg<engine::Sequence>("sequenceJson"), arg<std::string>("path"),
                     arg<std::uint32_t>("framerate"), arg<std::string>("deviceId")),
                Uses::State,
                [](CommandEnv env, std::string sequence_json, std::string path, std::uint32_t framerate,
                   std::string device_id) {
                    // The lambda is no coroutine itself; it returns the awaitable of
                    // export_single. Everything is moved into that coroutine's own parameters, so
                    // nothing refers back to the lambda's arguments after it returns.
                    return export_single(ExportFormat::Scn, std::move(env), std::move(sequence_json), std::move(path),
                                         framerate, std::move(device_id));
                });
    d.about("Render a sequence offline into a WLED file for one device", Answer::object("the export summary"));
    d.add_async("export_wled",
                args(json_arg<engine::Sequence>("sequenceJson"), arg<std::string>("path"),
                     arg<std::uint32_t>("framerate"), arg<std::string>("deviceId")),
                Uses::State,
                [](CommandEnv env, std::string sequence_json, std::string path, std::uint32_t framerate,
                   std::string device_id) {
                    return export_single(ExportFormat::Wled, std::move(env), std::move(sequence_json), std::move(path),
                                         framerate, std::move(device_id));
                });
    d.about("Render a sequence offline into a TPM2 stream for one device (variant serial or net)",
            Answer::object("the export summary"));
    d.add_async("export_tpm2",
                args(json_arg<engine::Sequence>("sequenceJson"), arg<std::string>("path"),
                     arg<std::uint32_t>("framerate"), arg<std::string>("deviceId"), arg<std::string>("variant")),
                Uses::State, export_tpm2);
    d.about("Render a sequence offline into an Art-Net stream of every device with fixtures",
            Answer::object("the export summary"));
    d.add_async(
        "export_artnet_stream",
        args(json_arg<engine::Sequence>("sequenceJson"), arg<std::string>("path"), arg<std::uint32_t>("framerate")),
        Uses::State, export_artnet_stream);
}

}  // namespace glowmere::commands
