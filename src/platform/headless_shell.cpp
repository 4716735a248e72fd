/*
 * Stands in for a desktop shell: it writes events and channel frames to an optional line writer
 * and keeps the menu, channels and handlers in memory. One mutex guards that state. The deliver,
 * activate and serve methods copy the handler they need under the mutex and call it after release,
 * so a handler can call back into the shell without deadlock.
 */
#include "platform/headless_shell.hpp"

#include "json/writer.hpp"

namespace glowmere::platform {

HeadlessShell::HeadlessShell(std::shared_ptr<LineWriter> output) : output_(std::move(output)) {}

void HeadlessShell::emit_event(std::string_view name, std::string payload_json) { emit_event_text(name, payload_json); }

void HeadlessShell::emit_event_text(std::string_view name, std::string_view payload_json) {
    if (!output_) return;
    // Composed into one of the writer's recycled lines: no allocation once warm.
    output_->compose_event(name, [&](std::string& line) {
        line += "{\"event\":";
        json::append_quoted(line, name);
        line += ",\"payload\":";
        // The payload is inserted unquoted, so it must already be JSON. Event x with an empty
        // payload gives {"event":"x","payload":null}.
        line += payload_json.empty() ? std::string_view("null") : payload_json;
        line += '}';
    });
}

bool HeadlessShell::send_channel(ChannelId channel, std::span<const std::uint8_t> data) {
    // The check releases the mutex before the frame is written, so a slow write doesn't hold up
    // the shell's other methods. An open channel gives true even without an output.
    if (!channel_open(channel)) return false;
    if (output_) output_->write_frame(channel, data);
    return true;
}

ChannelId HeadlessShell::open_channel() {
    std::lock_guard lock(mutex_);
    // The number only grows: the first call gives 1, the second 2.
    ChannelId id = next_channel_++;
    channels_.insert(id);
    return id;
}

bool HeadlessShell::channel_open(ChannelId channel) const {
    std::lock_guard lock(mutex_);
    return channels_.count(channel) != 0;
}

util::Status HeadlessShell::set_menu(MenuBar menu) {
    // Checked before anything is stored, so a refused menu leaves the installed one in place.
    if (auto valid = validate_menu(menu); !valid) return valid;
    std::lock_guard lock(mutex_);
    menu_ = std::move(menu);
    return util::Ok();
}

std::optional<MenuBar> HeadlessShell::menu() const {
    std::lock_guard lock(mutex_);
    return menu_;
}

void HeadlessShell::on_menu_event(MenuListener listener) {
    std::lock_guard lock(mutex_);
    menu_listener_ = std::move(listener);
}

bool HeadlessShell::activate_menu_item(std::string_view id) {
    MenuListener listener;
    {
        std::lock_guard lock(mutex_);
        // Before a menu is installed, every id counts as unknown.
        if (!menu_ || menu_->find(id) == nullptr) return false;
        listener = menu_listener_;
    }
    // Predefined items are the system's to carry out; without a window there
    // is nothing for them to act on. Every click still reaches the listener.
    if (listener) listener(id);
    // True means the item exists, whether or not a listener is set.
    return true;
}

void HeadlessShell::on_run_event(RunEventHandler handler) {
    std::lock_guard lock(mutex_);
    run_event_handler_ = std::move(handler);
}

void HeadlessShell::on_deep_link(DeepLinkListener listener) {
    std::lock_guard lock(mutex_);
    deep_link_listeners_.push_back(std::move(listener));
}

void HeadlessShell::deliver_run_event(const RunEvent& event) {
    RunEventHandler handler;
    {
        std::lock_guard lock(mutex_);
        handler = run_event_handler_;
    }
    if (handler) handler(event);
}

void HeadlessShell::deliver_deep_link(std::string_view payload_json) {
    std::vector<DeepLinkListener> listeners;
    {
        std::lock_guard lock(mutex_);
        listeners = deep_link_listeners_;
    }
    // Listeners run in the order they were added. One added during delivery is not in this copy
    // and first hears the next event.
    for (const auto& listener : listeners) listener(payload_json);
}

void HeadlessShell::deliver_opened_urls(const std::vector<std::string>& urls) {
    deliver_run_event(RunEvent{RunEvent::Kind::OpenedUrls, urls});
    // The URLs become one compact array in their given order: a and b give ["a","b"].
    std::string payload;
    json::Writer w(payload, json::Layout::Compact);
    json::write_value(w, urls);
    deliver_deep_link(payload);
}

bool HeadlessShell::focus_window(std::string_view) { return false; }

void HeadlessShell::set_asset_handler(AssetHandler handler) {
    std::lock_guard lock(mutex_);
    asset_handler_ = std::move(handler);
}

util::Result<Asset> HeadlessShell::serve_asset(std::string_view path) const {
    AssetHandler handler;
    {
        std::lock_guard lock(mutex_);
        handler = asset_handler_;
    }
    // Without a handler, every path gets this error.
    if (!handler) return util::Err(std::string("no front-end files are embedded"));
    return handler(path);
}

}  // namespace glowmere::platform
