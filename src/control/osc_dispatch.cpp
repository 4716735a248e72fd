/*
 * Turns a decoded OSC packet into calls on the RemoteControl. A bundle is walked recursively down
 * to single messages, and a message's address is cut into segments and compared with a table built
 * once from remote_actions(). The first entry that matches settles the message: its first argument
 * is converted to the kind the action takes, and the action runs only if that succeeds. The
 * address reference is read from the same table, so it lists exactly what the dispatch compares
 * with.
 */
#include "control/osc_dispatch.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "control/remote_actions.hpp"
#include "util/log.hpp"
#include "util/saturating_cast.hpp"

namespace glowmere::control {
namespace {

constexpr std::string_view kTarget = "osc";

// Leading slashes removed, then split at every slash; empty segments stay.
std::vector<std::string_view> address_segments(std::string_view address) {
    while (!address.empty() && address.front() == '/') address.remove_prefix(1);
    std::vector<std::string_view> segments;
    // The body runs at least once, so an empty address gives one empty segment, not none. "/a//b"
    // gives "a", "", "b", and "/a/" gives "a", "". The segments are views into the caller's text,
    // which has to outlive them.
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
    // The bound is 2^64, which a double holds exactly, while 2^64 - 1 would round up to it. Both
    // range checks have to come before the cast, which is undefined for a value that does not fit.
    if (value >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(value);  // truncates towards zero
}

constexpr std::string_view kRoot = "glowmere";

// The first argument as the action takes it; none when it does not convert.
std::optional<ActionValue> argument_value(ActionArgument kind, const protocol::OscArgument* first) {
    switch (kind) {
        // Succeeds without looking at the argument, so a message that carries a needless one still
        // runs the action.
        case ActionArgument::None: return ActionValue{};
        case ActionArgument::Milliseconds:
            if (const auto ms = osc_arg_to_ms(first)) return ActionValue{*ms};
            return std::nullopt;
        case ActionArgument::Brightness:
            if (const auto value = osc_arg_to_brightness(first)) return ActionValue{*value};
            return std::nullopt;
    }
    return std::nullopt;
}

std::string_view argument_text(ActionArgument kind) {
    switch (kind) {
        case ActionArgument::None: return "";
        case ActionArgument::Milliseconds:
            return "int32, int64, float32 or double: milliseconds (negative and NaN: 0, a fraction cut off)";
        case ActionArgument::Brightness:
            return "int32, int64, float32 or double: the brightness, read as a 32-bit float";
    }
    return "";
}

// Only a cue's failure is logged; the other actions' errors are dropped.
bool logs_failure(const ActionCall& call) { return std::holds_alternative<CueCall>(call); }

// The cue's answer: its failure, if any, goes to the log.
void log_failure(std::string_view id, const ActionAnswer& answer) {
    // Null when the answer holds another alternative, so only a Result that carries an error is
    // logged.
    const auto* fired = std::get_if<util::Result<std::string>>(&answer);
    if (fired && !*fired)
        log::warn(kTarget, "OSC cue '{}' failed: {}", escape_control_characters(id),
                  escape_control_characters(fired->error()));
}

// A control action as an address: "/glowmere/<path>", split once into the
// segments a message's address is compared with.
struct OscAddress {
    std::string address;
    std::string summary;
    // These view the action's path and kRoot, not the `address` string above, so moving an entry
    // into the vector leaves them valid.
    std::vector<std::string_view> segments;  // "{id}" stands for any one segment, empty too
    // Kept as long as the table lives, so the actions behind remote_actions() must stay in place
    // until the program ends.
    const RemoteAction* action;
    bool logs_failure;  // its summary says so, and dispatch does it
};

const std::vector<OscAddress>& osc_addresses() {
    // Built on the first call. Initialization of a local static is thread-safe, so the receiving
    // thread and a caller of osc_address_reference() may both arrive first.
    static const std::vector<OscAddress> addresses = [] {
        std::vector<OscAddress> out;
        for (const RemoteAction& action : remote_actions()) {
            std::vector<std::string_view> segments = address_segments(action.path);
            // The path "a/{id}" becomes "glowmere", "a", "{id}", the form address_segments() gives
            // for "/glowmere/a/5" with "5" in the last place.
            segments.insert(segments.begin(), kRoot);
            const bool logged = logs_failure(action.call);
            std::string summary(action.summary);
            if (logged) summary += " (a failure is logged)";
            out.push_back(
                {fmt::format("/{}/{}", kRoot, action.path), std::move(summary), std::move(segments), &action, logged});
        }
        return out;
    }();
    return addresses;
}

// Whether the address's segments match the action's; `id` takes the "{id}" segment.
bool matches(const std::vector<std::string_view>& wanted, const std::vector<std::string_view>& segments,
             std::string_view& id) {
    if (wanted.size() != segments.size()) return false;
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        // `id` may already be set when a later segment fails to match, so it means something only
        // if the function returns true.
        if (wanted[i] == "{id}") id = segments[i];
        else if (wanted[i] != segments[i]) return false;
    }
    return true;
}

void dispatch_message(RemoteControl& control, const protocol::OscMessage& message) {
    const auto segments = address_segments(message.address);
    const protocol::OscArgument* first = message.arguments.empty() ? nullptr : &message.arguments.front();
    for (const OscAddress& address : osc_addresses()) {
        // Fresh for each entry, so a partial match earlier in the table cannot leave its id
        // behind. It stays empty for an address without "{id}".
        std::string_view id;
        if (!matches(address.segments, segments, id)) continue;
        // An argument that does not convert leaves the address without effect.
        if (auto value = argument_value(address.action->argument, first)) {
            auto answer = call_action(*address.action, control, {id, std::move(*value)});
            if (address.logs_failure) log_failure(id, answer);
        }
        // Reached even if the argument did not convert: the address is known, so no later entry is
        // tried and the debug line below is not written.
        return;
    }
    log::debug(kTarget, "OSC unhandled address: {}", escape_control_characters(message.address));
}

}  // namespace

std::string escape_control_characters(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // Where char is signed, bytes from 0x80 up would be negative and count as below 0x20. As
        // unsigned they pass through unchanged, which keeps UTF-8 text readable.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) out += fmt::format("\\x{:02x}", byte);
        else out += c;
    }
    return out;
}

std::optional<std::uint64_t> osc_arg_to_ms(const protocol::OscArgument* first) {
    if (!first) return std::nullopt;
    // The sign is tested before the cast, which would turn -1 into 2^64 - 1 milliseconds.
    if (const auto* i = std::get_if<std::int32_t>(first)) return *i < 0 ? 0 : static_cast<std::uint64_t>(*i);
    if (const auto* h = std::get_if<std::int64_t>(first)) return *h < 0 ? 0 : static_cast<std::uint64_t>(*h);
    if (const auto* f = std::get_if<float>(first)) return float_to_ms(static_cast<double>(*f));
    if (const auto* d = std::get_if<double>(first)) return float_to_ms(*d);
    return std::nullopt;
}

std::optional<float> osc_arg_to_brightness(const protocol::OscArgument* first) {
    if (!first) return std::nullopt;
    // A float has 24 significant bits, so large integers are rounded: 16777217 becomes 16777216.
    // No range is enforced here.
    if (const auto* i = std::get_if<std::int32_t>(first)) return static_cast<float>(*i);
    if (const auto* h = std::get_if<std::int64_t>(first)) return static_cast<float>(*h);
    if (const auto* f = std::get_if<float>(first)) return *f;
    if (const auto* d = std::get_if<double>(first)) return util::narrow_to_float(*d);
    return std::nullopt;
}

std::vector<OscAddressReference> osc_address_reference() {
    std::vector<OscAddressReference> out;
    for (const OscAddress& address : osc_addresses())
        out.push_back({address.address, argument_text(address.action->argument), address.summary});
    return out;
}

void dispatch_osc_packet(RemoteControl& control, const protocol::OscPacket& packet) {
    if (const auto* message = std::get_if<protocol::OscMessage>(&packet)) return dispatch_message(control, *message);
    // An element may itself be a bundle; its whole content is dispatched before the next element's
    // turn.
    for (const auto& element : std::get<protocol::OscBundle>(packet).elements) dispatch_osc_packet(control, element);
}

}  // namespace glowmere::control
