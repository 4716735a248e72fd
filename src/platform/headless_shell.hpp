#pragma once

// The window shell without a window. It carries what the application needs of
// a desktop shell: events and binary channels to the front end (written by the
// stdio bridge when one is attached, dropped otherwise), the managed state
// handed to commands, the installed menu with its listener, run events
// (opened URLs), the deep-link plug-in's new-URL event and the embedded
// front-end files.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "platform/line_writer.hpp"
#include "platform/menu.hpp"
#include "platform/shell.hpp"
#include "util/result.hpp"

namespace glowmere::platform {

// A run event of the event loop; only opened URLs carry anything here.
struct RunEvent {
    enum class Kind { Ready, OpenedUrls, ExitRequested };
    Kind kind = Kind::Ready;
    std::vector<std::string> urls;  // OpenedUrls: in the order the system gave them
};

// One embedded front-end file as the shell serves it.
struct Asset {
    std::string content_type;
    std::vector<std::uint8_t> bytes;
};

class HeadlessShell final : public Shell {
public:
    using MenuListener = std::function<void(std::string_view item_id)>;
    using RunEventHandler = std::function<void(const RunEvent&)>;
    using DeepLinkListener = std::function<void(std::string_view payload_json)>;
    using AssetHandler = std::function<util::Result<Asset>(std::string_view path)>;

    // `output`: where events and frames go; null drops them (no front end).
    explicit HeadlessShell(std::shared_ptr<LineWriter> output = nullptr);

    // --- Shell ---
    void emit_event(std::string_view name, std::string payload_json) override;
    void emit_event_text(std::string_view name, std::string_view payload_json) override;
    bool send_channel(ChannelId channel, std::span<const std::uint8_t> data) override;

    // --- channels the front end opened ---
    ChannelId open_channel();  // numbers from 1
    bool channel_open(ChannelId channel) const;

    // --- managed state, handed to commands ---
    // One object (the application's services). The shell sits below them in
    // the layers, so it holds the object without knowing its type; asking
    // for another type finds nothing.
    template <class T>
    void manage(std::shared_ptr<T> state) {
        std::lock_guard lock(mutex_);
        managed_ = std::move(state);
        managed_type_ = &typeid(T);
    }
    template <class T>
    std::shared_ptr<T> state() const {
        std::lock_guard lock(mutex_);
        if (managed_type_ == nullptr || *managed_type_ != typeid(T)) return nullptr;
        return std::static_pointer_cast<T>(managed_);
    }

    // --- menu ---
    // Checks and installs the menu as the application menu.
    util::Status set_menu(MenuBar menu);
    std::optional<MenuBar> menu() const;
    void on_menu_event(MenuListener listener);
    // A click on the item with this id: the listener gets the id. False when
    // the installed menu has no such item.
    bool activate_menu_item(std::string_view id);

    // --- run events and the deep-link plug-in ---
    void on_run_event(RunEventHandler handler);
    void on_deep_link(DeepLinkListener listener);
    void deliver_run_event(const RunEvent& event);
    // The deep-link plug-in's new-URL event: `payload_json` is the JSON text
    // of an array of URL strings.
    void deliver_deep_link(std::string_view payload_json);
    // The system opened URLs with the application: the run event, then the
    // deep-link plug-in's new-URL event with the same URLs (the plug-in does
    // not filter them).
    void deliver_opened_urls(const std::vector<std::string>& urls);

    // --- windows ---
    // Gives the window with this label the input focus; false when there is
    // no such window (headless: there never is).
    bool focus_window(std::string_view label);

    // --- embedded files ---
    void set_asset_handler(AssetHandler handler);
    util::Result<Asset> serve_asset(std::string_view path) const;

private:
    std::shared_ptr<LineWriter> output_;
    mutable std::mutex mutex_;
    std::set<ChannelId> channels_;
    ChannelId next_channel_ = 1;
    std::shared_ptr<void> managed_;
    const std::type_info* managed_type_ = nullptr;
    std::optional<MenuBar> menu_;
    MenuListener menu_listener_;
    RunEventHandler run_event_handler_;
    std::vector<DeepLinkListener> deep_link_listeners_;
    AssetHandler asset_handler_;
};

}  // namespace glowmere::platform
