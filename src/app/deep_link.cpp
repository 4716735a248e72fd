/*
 * Turns the JSON payload of a deep-link event into checked URLs, then handles those with the
 * application's prefix one by one: each is stored as pending, announced and followed by focusing
 * the main window.
 */
#include "app/deep_link.hpp"

#include "app/app_event_names.hpp"
#include "operations/intake_operations.hpp"
#include "app/command_line.hpp"
#include "json/reader.hpp"
#include "util/log.hpp"
#include "util/log_targets.hpp"
#include "util/url.hpp"

namespace glowmere::app {

std::optional<std::vector<std::string>> parse_deep_link_payload(std::string_view payload_json) {
    auto tree = json::parse(payload_json);
    if (!tree || !tree->is_array()) return std::nullopt;
    std::vector<std::string> urls;
    for (const json::Value& item : tree->items()) {
        if (!item.is_string()) return std::nullopt;
        auto url = util::parse_url(item.as_string());
        if (!url) return std::nullopt;
        // The parser's serialised form is kept rather than the raw text, so the later prefix check
        // and the stored link both use that form.
        urls.push_back(url->serialize());
    }
    return urls;
}

void handle_deep_link(platform::HeadlessShell& shell, std::string_view payload_json) {
    auto urls = parse_deep_link_payload(payload_json);
    if (!urls) return;
    // Storing comes before the event, so the link is already there when the front end reacts and
    // fetches it.
    for (const std::string& url : *urls) {
        if (!url.starts_with(kDeepLinkPrefix)) continue;
        log::info(util::kAppLogTarget, "Deep link received: {}", url);
        // A poisoned state keeps nothing; the event goes out all the same.
        if (auto services = shell.state<operations::Services>())
            (void)operations::keep_pending_deep_link(*services, url);
        shell.emit_event(events::kDeepLinkPending, "null");
        shell.focus_window("main");
    }
}

}  // namespace glowmere::app
