#include "engine/event_payloads.hpp"

#include <charconv>
#include <cmath>

namespace glowmere::engine {
namespace {

void append_string(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out.push_back('"');
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            default:
                if (c < 0x20) {
                    out += "\\u00";
                    out.push_back(kHex[c >> 4]);
                    out.push_back(kHex[c & 0xF]);
                } else {
                    out.push_back(ch);
                }
        }
    }
    out.push_back('"');
}

template <class Int>
void append_integer(std::string& out, Int value) {
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, res.ptr);
}

// Shortest round-trip text, ".0" on whole numbers, null when not finite.
void append_float(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    char buf[32];
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    std::string_view text(buf, static_cast<std::size_t>(res.ptr - buf));
    out += text;
    if (text.find_first_of(".eE") == std::string_view::npos) out += ".0";
}

}  // namespace

std::string render_stats_payload(double fps, double render_ms, std::uint32_t target_fps) {
    std::string out = "{\"fps\":";
    append_float(out, fps);
    out += ",\"render_ms\":";
    append_float(out, render_ms);
    out += ",\"target_fps\":";
    append_integer(out, target_fps);
    out += '}';
    return out;
}

std::string script_error_payload(std::string_view slot_id, std::string_view message) {
    std::string out = "{\"slot_id\":";
    append_string(out, slot_id);
    out += ",\"message\":";
    append_string(out, message);
    out += '}';
    return out;
}

std::string effect_stopped_payload(std::string_view slot_id) {
    std::string out = "{\"slot_id\":";
    append_string(out, slot_id);
    out += '}';
    return out;
}

std::string dmx_monitor_payload(std::size_t index, std::size_t total, const DmxMonitorUniverseView* universe) {
    std::string out;
    out.reserve(universe ? 2200 : 64);
    out += "{\"index\":";
    append_integer(out, index);
    out += ",\"total\":";
    append_integer(out, total);
    out += ",\"universe\":";
    if (!universe) {
        out += "null}";
        return out;
    }
    out += "{\"number\":";
    append_integer(out, universe->number);
    out += ",\"target_address\":";
    append_string(out, universe->target_address);
    out += ",\"dmx_data\":[";
    bool first = true;
    for (const auto byte : universe->dmx_data) {
        if (!first) out.push_back(',');
        first = false;
        append_integer(out, static_cast<unsigned>(byte));
    }
    out += "]}}";
    return out;
}

}  // namespace glowmere::engine
