#pragma once

// The stdio bridge (`glowmere --stdio`): the front end's side of the shell as
// JSON lines. One JSON object per input line:
//   {"id": <any>, "cmd": "<name>", "args": {...}}  -> {"id","ok"} | {"id","ok_bytes"} | {"id","error"}
//   {"id": <any>, "shell": "open_channel"}          -> {"id","ok": <channel number>}
//   {"shell": "menu", "item": "<menu id>"}
//   {"shell": "open_urls", "urls": [...]}           (the opened-URLs run event)
//   {"shell": "deep_link", "payload": "<JSON text>"} (the deep-link plug-in's event)
//   {"id": <any>, "shell": "asset", "path": "/..."} -> {"id","ok": {"content_type","base64"}}
// Shell requests with an "id" are answered {"id","ok": null} when they carry
// no result. A line that is not a JSON object gets {"error": "..."}, with the
// request's "id" when that member can still be read; so does a line longer
// than the cap ("line longer than 67108864 bytes"), which is never held whole.
// The bridge goes on with the next line. Events and channel frames go out through
// the same writer, so everything leaves in the order it was produced.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "json/value.hpp"
#include "platform/command_call.hpp"
#include "platform/headless_shell.hpp"
#include "platform/line_reader.hpp"
#include "platform/line_writer.hpp"

namespace glowmere::platform {

class StdioBridge {
public:
    StdioBridge(std::shared_ptr<HeadlessShell> shell, std::shared_ptr<LineWriter> output, CommandHandler handler,
                std::size_t max_line = kMaxBridgeLine);

    // Handles one input line (without its line feed) on the calling thread,
    // which is the thread of the event loop.
    void handle_line(std::string_view line);

    // Reads and handles lines from `fd` until end of input (true) or until
    // `stop_fd` (when not -1) becomes readable (false).
    bool run(int fd, int stop_fd = -1);

    // Waits until every call that was answered later (asynchronous commands)
    // has its answer, or `limit` has passed. True when none is left.
    bool wait_for_pending(std::chrono::milliseconds limit);

    // What the command reference lists of a shell request.
    struct ShellRequestReference {
        std::string_view name;
        std::string_view arguments;  // the message's other members; "" when none
        std::string_view summary;
    };
    // The shell requests the bridge serves, from the table it serves them by.
    static std::vector<ShellRequestReference> shell_request_reference();

private:
    struct ShellRequest;  // name, arguments, one line, the member that serves it
    static std::span<const ShellRequest> shell_requests();
    void serve_open_channel(const json::Value& message, const json::Value* id);
    void serve_menu(const json::Value& message, const json::Value* id);
    void serve_open_urls(const json::Value& message, const json::Value* id);
    void serve_deep_link(const json::Value& message, const json::Value* id);
    void serve_asset(const json::Value& message, const json::Value* id);

    void handle_too_long_line(std::string_view prefix);
    void handle_call(const json::Value& message, const json::Value* id);
    void handle_shell_request(const json::Value& message, const json::Value* id, std::string_view request);
    void reply_ok(const json::Value* id, std::string_view result_json);
    void reply_error(const json::Value* id, std::string_view text);
    // Under the request's id when one can still be read from it, else under null.
    void reply_error_salvaging_id(std::string_view request, const std::string& text);
    void send_reply(const std::string& id_json, const CommandReply& reply);

    std::shared_ptr<HeadlessShell> shell_;
    std::shared_ptr<LineWriter> output_;
    CommandHandler handler_;
    std::size_t max_line_;

    struct Pending {
        std::mutex mutex;
        std::condition_variable done;
        std::size_t open = 0;
    };
    std::shared_ptr<Pending> pending_;
};

// "line longer than <max_line> bytes"
std::string too_long_line_text(std::size_t max_line);

}  // namespace glowmere::platform
