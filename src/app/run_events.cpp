#include "app/run_events.hpp"

#include "app/command_line.hpp"
#include "app/app_event_names.hpp"
#include "json/writer.hpp"
#include "operations/intake_operations.hpp"
#include "util/url.hpp"
#include "util/utf8.hpp"

namespace glowmere::app {

std::optional<std::string> file_url_to_path(std::string_view text) {
    auto url = util::parse_url(text);
    if (!url || url->scheme != "file" || url->opaque_path) return std::nullopt;
    if (url->host && !url->host->empty()) return std::nullopt;  // the parser already made "localhost" empty
    std::string path;
    for (const std::string& segment : url->path) {
        const std::string decoded = util::percent_decode(segment);
        // A segment may not smuggle in a separator or end the path early.
        if (decoded.find('/') != std::string::npos || decoded.find('\0') != std::string::npos) return std::nullopt;
        path += '/';
        path += decoded;
    }
    if (path.empty()) path.push_back('/');
    if (!util::is_valid_utf8(path)) return std::nullopt;
    return path;
}

void handle_run_event(platform::HeadlessShell& shell, const platform::RunEvent& event) {
    if (event.kind != platform::RunEvent::Kind::OpenedUrls) return;
    for (const std::string& url : event.urls) {
        auto path = file_url_to_path(url);
        if (!path || !is_project_file_name(*path)) continue;
        std::string payload;
        json::append_quoted(payload, *path);
        shell.emit_event(events::kOpenProjectFile, std::move(payload));
        // A poisoned state keeps nothing; the event went out all the same.
        if (auto services = shell.state<operations::Services>())
            (void)operations::keep_pending_open_file(*services, *path);
    }
}

}  // namespace glowmere::app
