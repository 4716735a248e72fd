// The bridge's shell requests, {"shell": "<name>", ...}: served from one
// table, which the command reference lists too.

#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "json/writer.hpp"
#include "platform/stdio_bridge.hpp"
#include "util/base64.hpp"

namespace glowmere::platform {
namespace {

// A missing member and one of another type look the same to the caller, which words one error for
// both. The view is good only while `message` lives.
std::optional<std::string_view> string_member(const json::Value& message, std::string_view key) {
    const json::Value* v = message.find(key);
    if (v && v->is_string()) return v->as_string();
    return std::nullopt;
}

}  // namespace

// `serve` ties a request's name to the member function that answers it, so a new row in the table
// is enough to have it both dispatched and listed.
struct StdioBridge::ShellRequest {
    std::string_view name;
    std::string_view arguments;
    std::string_view summary;
    void (StdioBridge::*serve)(const json::Value& message, const json::Value* id);
};

std::span<const StdioBridge::ShellRequest> StdioBridge::shell_requests() {
    // Static, because the returned span only points at the array and must outlive the call.
    static constexpr ShellRequest kRequests[] = {
        {"open_channel", "", "Open a binary channel; answers its number (needs an `id`)",
         &StdioBridge::serve_open_channel},
        {"menu", "`item`: string, a menu item id", "Click a native menu item", &StdioBridge::serve_menu},
        {"open_urls", "`urls`: array of strings", "Deliver the opened-URLs run event", &StdioBridge::serve_open_urls},
        {"deep_link", "`payload`: string holding JSON text", "Deliver a deep link as the deep-link plug-in would",
         &StdioBridge::serve_deep_link},
        {"asset", "`path`: string", "Read an embedded front-end file; answers `{content_type, base64}` (needs an `id`)",
         &StdioBridge::serve_asset},
    };
    return kRequests;
}

std::vector<StdioBridge::ShellRequestReference> StdioBridge::shell_request_reference() {
    std::vector<ShellRequestReference> out;
    // Leaves out `serve`, which is of no use outside the class.
    for (const auto& request : shell_requests()) out.push_back({request.name, request.arguments, request.summary});
    return out;
}

// Names must match exactly, case included. The serving function does its own checks and replies;
// only an unmatched name is answered here.
void StdioBridge::handle_shell_request(const json::Value& message, const json::Value* id, std::string_view request) {
    for (const auto& entry : shell_requests()) {
        if (entry.name == request) {
            (this->*entry.serve)(message, id);
            return;
        }
    }
    reply_error(id, fmt::format("unknown shell request `{}`", request));
}

void StdioBridge::serve_open_channel(const json::Value&, const json::Value* id) {
    // Checked before the channel is opened, or one would stay open whose number nobody was told.
    if (!id) {
        reply_error(nullptr, "`open_channel` needs an `id` to answer");
        return;
    }
    // A decimal number is valid JSON as it stands, so it needs no quoting.
    reply_ok(id, std::to_string(shell_->open_channel()));
}

void StdioBridge::serve_menu(const json::Value& message, const json::Value* id) {
    const auto item = string_member(message, "item");
    if (!item) {
        reply_error(id, "`menu` needs `item`, a string");
        return;
    }
    if (!shell_->activate_menu_item(*item)) {
        reply_error(id, fmt::format("no menu item `{}`", *item));
        return;
    }
    // Without an id success is silent, while the errors above are still reported.
    if (id) reply_ok(id, "null");
}

void StdioBridge::serve_open_urls(const json::Value& message, const json::Value* id) {
    const json::Value* urls = message.find("urls");
    std::vector<std::string> list;
    bool valid = urls && urls->is_array();
    // The whole array is checked before delivery: `["a",5]` delivers nothing, not even `a`. An
    // empty array is valid and delivers an empty list.
    if (valid) {
        for (const json::Value& u : urls->items()) {
            if (!u.is_string()) {
                valid = false;
                break;
            }
            list.emplace_back(u.as_string());
        }
    }
    if (!valid) {
        reply_error(id, "`open_urls` needs `urls`, an array of strings");
        return;
    }
    shell_->deliver_opened_urls(list);
    if (id) reply_ok(id, "null");
}

void StdioBridge::serve_deep_link(const json::Value& message, const json::Value* id) {
    const auto payload = string_member(message, "payload");
    if (!payload) {
        reply_error(id, "`deep_link` needs `payload`, a string holding JSON text");
        return;
    }
    // The payload is passed on as text; whether it holds valid JSON is not checked here.
    shell_->deliver_deep_link(*payload);
    if (id) reply_ok(id, "null");
}

void StdioBridge::serve_asset(const json::Value& message, const json::Value* id) {
    const auto path = string_member(message, "path");
    // Tested before the id, so a request lacking both is told about `path`.
    if (!path) {
        reply_error(id, "`asset` needs `path`, a string");
        return;
    }
    // Refused before the file is looked up, since its content could not be matched to a request.
    if (!id) {
        reply_error(nullptr, "`asset` needs an `id` to answer");
        return;
    }
    auto asset = shell_->serve_asset(*path);
    if (!asset) {
        reply_error(id, asset.error());
        return;
    }
    // Built by hand because `reply_ok` takes finished JSON. The content type goes through the
    // quoting function, while base64 text can stand between plain quotes.
    std::string result = "{\"content_type\":";
    json::append_quoted(result, asset->content_type);
    result += ",\"base64\":\"";
    util::base64_append(result, asset->bytes);
    result += "\"}";
    reply_ok(id, result);
}

}  // namespace glowmere::platform
