#include "control/osc_dispatch.hpp"

#include <cmath>
#include <limits>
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

void dispatch_message(RemoteControl& control, const protocol::OscMessage& message) {
    const auto segments = address_segments(message.address);
    const protocol::OscArgument* first = message.arguments.empty() ? nullptr : &message.arguments.front();
    const bool ours = !segments.empty() && segments[0] == "glowmere";

    if (ours && segments.size() == 2 && segments[1] == "brightness") {
        if (const auto value = osc_arg_to_brightness(first)) (void)control.apply_master_brightness(*value);
        return;
    }
    if (ours && segments.size() == 3 && segments[1] == "playback") {
        const auto action = segments[2];
        if (action == "play") return (void)control.send_play();
        if (action == "pause") return (void)control.send_pause();
        if (action == "stop") return (void)control.send_stop();
        if (action == "position") {
            if (const auto ms = osc_arg_to_ms(first)) (void)control.send_set_position(*ms);
            return;
        }
    }
    if (ours && segments.size() == 4 && segments[1] == "cue" && segments[3] == "go") {
        const auto id = segments[2];
        auto result = control.trigger_cue(id);
        if (!result)
            log::warn(kTarget, "OSC cue '{}' failed: {}", escape_control_characters(id),
                      escape_control_characters(result.error()));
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

void dispatch_osc_packet(RemoteControl& control, const protocol::OscPacket& packet) {
    if (const auto* message = std::get_if<protocol::OscMessage>(&packet)) return dispatch_message(control, *message);
    for (const auto& element : std::get<protocol::OscBundle>(packet).elements) dispatch_osc_packet(control, element);
}

}  // namespace glowmere::control
