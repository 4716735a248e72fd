#include "control/osc_dispatch.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "util/log.hpp"
#include "util/saturating_cast.hpp"

namespace glowmere::control {
namespace {

constexpr std::string_view kTarget = "osc";

// Leading slashes removed, then split at every slash; empty segments stay.
std::vector<std::string_view> address_segments(std::string_view address) {
    while (!address.empty() && address.front() == '/') address.remove_prefix(1);
    std::vector<std::string_view> segments;
    while (true) {
        const auto slash = address.find('/');
        segments.push_back(address.substr(0, slash));
        if (slash == std::string_view::npos) break;
        address.remove_prefix(slash + 1);
    }
    return segments;
}

std::uint64_t float_to_ms(double value) {
    if (!(value > 0)) return 0;  // negative and NaN
    if (value >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(value);  // truncates towards zero
}

using OscValue = std::variant<std::monostate, std::uint64_t, float>;

enum class OscArgKind : std::uint8_t { None, Milliseconds, Brightness };

// One address the server acts on: the dispatch and the command reference
// read it. "{id}" stands for any one segment.
struct OscAddress {
    std::string_view pattern;
    OscArgKind argument;
    std::string_view summary;
    void (*action)(RemoteControl& control, std::string_view id, OscValue value);
};

void cue_go(RemoteControl& control, std::string_view id, OscValue) {
    auto result = control.trigger_cue(id);
    if (!result)
        log::warn(kTarget, "OSC cue '{}' failed: {}", escape_control_characters(id),
                  escape_control_characters(result.error()));
}

constexpr OscAddress kAddresses[] = {
    {"/glowmere/brightness", OscArgKind::Brightness, "Set the master brightness (clamped to 0..1)",
     [](RemoteControl& c, std::string_view, OscValue v) { (void)c.apply_master_brightness(std::get<float>(v)); }},
    {"/glowmere/playback/play", OscArgKind::None, "Play the sequence",
     [](RemoteControl& c, std::string_view, OscValue) { (void)c.send_play(); }},
    {"/glowmere/playback/pause", OscArgKind::None, "Pause the sequence",
     [](RemoteControl& c, std::string_view, OscValue) { (void)c.send_pause(); }},
    {"/glowmere/playback/stop", OscArgKind::None, "Stop the sequence",
     [](RemoteControl& c, std::string_view, OscValue) { (void)c.send_stop(); }},
    {"/glowmere/playback/position", OscArgKind::Milliseconds, "Seek the sequence to a position in milliseconds",
     [](RemoteControl& c, std::string_view, OscValue v) { (void)c.send_set_position(std::get<std::uint64_t>(v)); }},
    {"/glowmere/cue/{id}/go", OscArgKind::None, "Fire the cue `id` (a failure is logged)", cue_go},
};

// The first argument as the address takes it; none when it does not convert.
std::optional<OscValue> argument_value(OscArgKind kind, const protocol::OscArgument* first) {
    switch (kind) {
        case OscArgKind::None: return OscValue{};
        case OscArgKind::Milliseconds:
            if (const auto ms = osc_arg_to_ms(first)) return OscValue{*ms};
            return std::nullopt;
        case OscArgKind::Brightness:
            if (const auto value = osc_arg_to_brightness(first)) return OscValue{*value};
            return std::nullopt;
    }
    return std::nullopt;
}

std::string_view argument_text(OscArgKind kind) {
    switch (kind) {
        case OscArgKind::None: return "";
        case OscArgKind::Milliseconds:
            return "int32, int64, float32 or double: milliseconds (negative and NaN: 0, a fraction cut off)";
        case OscArgKind::Brightness: return "int32, int64, float32 or double: the brightness, read as a 32-bit float";
    }
    return "";
}

// Whether the address's segments match the pattern's; `id` takes the "{id}" segment.
bool matches(std::string_view pattern, const std::vector<std::string_view>& segments, std::string_view& id) {
    const auto wanted = address_segments(pattern);
    if (wanted.size() != segments.size()) return false;
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        if (wanted[i] == "{id}") id = segments[i];
        else if (wanted[i] != segments[i]) return false;
    }
    return true;
}

void dispatch_message(RemoteControl& control, const protocol::OscMessage& message) {
    const auto segments = address_segments(message.address);
    const protocol::OscArgument* first = message.arguments.empty() ? nullptr : &message.arguments.front();
    for (const OscAddress& address : kAddresses) {
        std::string_view id;
        if (!matches(address.pattern, segments, id)) continue;
        // An argument that does not convert leaves the address without effect.
        if (const auto value = argument_value(address.argument, first)) address.action(control, id, *value);
        return;
    }
    log::debug(kTarget, "OSC unhandled address: {}", escape_control_characters(message.address));
}

}  // namespace

std::string escape_control_characters(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) out += fmt::format("\\x{:02x}", byte);
        else out += c;
    }
    return out;
}

std::optional<std::uint64_t> osc_arg_to_ms(const protocol::OscArgument* first) {
    if (!first) return std::nullopt;
    if (const auto* i = std::get_if<std::int32_t>(first)) return *i < 0 ? 0 : static_cast<std::uint64_t>(*i);
    if (const auto* h = std::get_if<std::int64_t>(first)) return *h < 0 ? 0 : static_cast<std::uint64_t>(*h);
    if (const auto* f = std::get_if<float>(first)) return float_to_ms(static_cast<double>(*f));
    if (const auto* d = std::get_if<double>(first)) return float_to_ms(*d);
    return std::nullopt;
}

std::optional<float> osc_arg_to_brightness(const protocol::OscArgument* first) {
    if (!first) return std::nullopt;
    if (const auto* i = std::get_if<std::int32_t>(first)) return static_cast<float>(*i);
    if (const auto* h = std::get_if<std::int64_t>(first)) return static_cast<float>(*h);
    if (const auto* f = std::get_if<float>(first)) return *f;
    if (const auto* d = std::get_if<double>(first)) return util::narrow_to_float(*d);
    return std::nullopt;
}

std::vector<OscAddressReference> osc_address_reference() {
    std::vector<OscAddressReference> out;
    for (const OscAddress& address : kAddresses)
        out.push_back({address.pattern, argument_text(address.argument), address.summary});
    return out;
}

void dispatch_osc_packet(RemoteControl& control, const protocol::OscPacket& packet) {
    if (const auto* message = std::get_if<protocol::OscMessage>(&packet)) return dispatch_message(control, *message);
    for (const auto& element : std::get<protocol::OscBundle>(packet).elements) dispatch_osc_packet(control, element);
}

}  // namespace glowmere::control
