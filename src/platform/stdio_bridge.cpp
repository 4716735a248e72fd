/*
 * Reads JSON lines from a descriptor and answers them through a shared line writer. `run` feeds
 * raw bytes to a line reader, which calls back into `handle_line` or, past the length cap,
 * `handle_too_long_line`. A parsed message goes to `handle_call` when it has `cmd`, else to
 * `handle_shell_request` when it has `shell`. Commands may answer later and from other threads, so
 * open calls are counted in `pending_`; `wait_for_pending` is meant to follow `run`, once no new
 * calls arrive.
 */
#include "platform/stdio_bridge.hpp"

#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>

#include <fmt/format.h>

#include "json/reader.hpp"
#include "json/writer.hpp"
#include "platform/request_id.hpp"
#include "util/base64.hpp"

namespace glowmere::platform {
namespace {

// A call without an id is answered under `null`.
std::string id_text(const json::Value* id) { return id ? json::to_text(*id, json::Layout::Compact) : "null"; }

bool is_blank(std::string_view line) { return line.find_first_not_of(" \t\r") == std::string_view::npos; }

}  // namespace

// Replies may come from any thread, also after the bridge has stopped reading.
void write_reply(LineWriter& output, const std::string& id_json, const CommandReply& reply);

StdioBridge::StdioBridge(std::shared_ptr<HeadlessShell> shell, std::shared_ptr<LineWriter> output,
                         CommandHandler handler, std::size_t max_line)
    : shell_(std::move(shell)),
      output_(std::move(output)),
      handler_(std::move(handler)),
      max_line_(max_line),
      pending_(std::make_shared<Pending>()) {}

// Appends `id_json` and `reply.json` unescaped, so both must already be valid JSON; an empty
// `reply.json` becomes `null` to keep the line well-formed. Being a free function, it can serve a
// late answer that holds the writer but no bridge.
void write_reply(LineWriter& output, const std::string& id_json, const CommandReply& reply) {
    std::string line = "{\"id\":" + id_json;
    switch (reply.kind) {
        case CommandReply::Kind::Ok:
            line += ",\"ok\":";
            line += reply.json.empty() ? std::string_view("null") : std::string_view(reply.json);
            break;
        case CommandReply::Kind::OkBytes:
            line += ",\"ok_bytes\":\"";
            // Base64 has no quotes or backslashes, so it needs no escaping.
            util::base64_append(line, reply.bytes);
            line += '"';
            break;
        case CommandReply::Kind::Error:
            line += ",\"error\":";
            line += reply.json.empty() ? std::string_view("null") : std::string_view(reply.json);
            break;
    }
    line += '}';
    output.write_line(std::move(line));
}

void StdioBridge::send_reply(const std::string& id_json, const CommandReply& reply) {
    write_reply(*output_, id_json, reply);
}

void StdioBridge::reply_ok(const json::Value* id, std::string_view result_json) {
    send_reply(id_text(id), CommandReply::ok(std::string(result_json)));
}

void StdioBridge::reply_error(const json::Value* id, std::string_view text) {
    // Without an id the line has no `id` member at all, unlike the `null` that `id_text` would
    // give.
    if (!id) {
        std::string line = "{\"error\":";
        json::append_quoted(line, text);
        line += '}';
        output_->write_line(std::move(line));
        return;
    }
    send_reply(id_text(id), CommandReply::error_text(text));
}

void StdioBridge::handle_line(std::string_view line) {
    // Input with CRLF line ends still carries the carriage return here.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (is_blank(line)) return;
    auto parsed = json::parse(line);
    if (!parsed) {
        // A bad member after a readable id still gets its answer under that id.
        reply_error_salvaging_id(line, "not a JSON object: " + parsed.error().to_string());
        return;
    }
    const json::Value& message = *parsed;
    if (!message.is_object()) {
        reply_error(nullptr, fmt::format("not a JSON object: found {}", json::kind_name(message.kind())));
        return;
    }
    const json::Value* id = message.find("id");
    // `cmd` is looked up first, so a message with both members is a command and its `shell` is
    // ignored.
    if (const json::Value* cmd = message.find("cmd")) {
        if (!cmd->is_string()) {
            reply_error(id, "`cmd` must be a string");
            return;
        }
        handle_call(message, id);
        return;
    }
    if (const json::Value* request = message.find("shell")) {
        if (!request->is_string()) {
            reply_error(id, "`shell` must be a string");
            return;
        }
        handle_shell_request(message, id, request->as_string());
        return;
    }
    reply_error(id, "expected a `cmd` or a `shell` member");
}

void StdioBridge::handle_call(const json::Value& message, const json::Value* id) {
    CommandCall call;
    call.name = message.find("cmd")->as_string();
    const json::Value* args = message.find("args");
    call.payload = args ? *args : json::Value();

    // Count the call as open until it is answered; answer at most once.
    {
        // Raised before the handler runs, since it may answer at once; otherwise the unsigned
        // count could drop below zero and wrap.
        std::lock_guard lock(pending_->mutex);
        ++pending_->open;
    }
    auto answered = std::make_shared<std::atomic<bool>>(false);
    // Captures shared pointers and the id as text, not `this` or `id`, because the answer may come
    // after the message or the bridge is gone. Copies of the callback share `answered`.
    call.respond = [output = output_, id_json = id_text(id), answered, pending = pending_](CommandReply reply) {
        // `exchange` returns false to the first caller alone, so a second answer neither writes
        // nor lowers the count.
        if (answered->exchange(true)) return;
        write_reply(*output, id_json, reply);
        {
            // Lowered after the write, so a count of zero means the replies have been handed to
            // the writer.
            std::lock_guard lock(pending->mutex);
            --pending->open;
        }
        pending->done.notify_all();
    };
    // Copied first, so the fallback below does not depend on what the handler does to `call`.
    const std::string name = call.name;
    auto respond = call.respond;
    // A missing handler and one that returns false both end as an unknown command; if the handler
    // has answered already, this reply is discarded.
    if (!handler_ || !handler_(call)) respond(CommandReply::error_text(unknown_command_text(name)));
}

void StdioBridge::handle_too_long_line(std::string_view prefix) {
    reply_error_salvaging_id(prefix, too_long_line_text(max_line_));
}

void StdioBridge::reply_error_salvaging_id(std::string_view request, const std::string& text) {
    // The salvaged id is JSON text already, so it skips `id_text`.
    if (auto id = salvage_request_id(request)) send_reply(*id, CommandReply::error_text(text));
    else reply_error(nullptr, text);
}

bool StdioBridge::run(int fd, int stop_fd) {
    LineReader reader(max_line_);
    const LineReader::Handler handler{
        [this](std::string_view line) { handle_line(line); },
        [this](std::string_view prefix) { handle_too_long_line(prefix); },
    };
    char chunk[65536];
    for (;;) {
        if (stop_fd >= 0) {
            pollfd watched[2] = {{fd, POLLIN, 0}, {stop_fd, POLLIN, 0}};
            if (::poll(watched, 2, -1) < 0) {
                if (errno == EINTR) continue;
                break;
            }
            // Stopping wins over input still waiting: the user asked to quit.
            if (watched[1].revents != 0) return false;
        }
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            // Errors other than EINTR end the loop as end of input does, so the result is still
            // true.
            break;
        }
        if (n == 0) break;
        reader.feed(std::string_view(chunk, static_cast<std::size_t>(n)), handler);
    }
    // A last line without its line feed still counts.
    reader.finish(handler);
    return true;
}

std::string too_long_line_text(std::size_t max_line) { return fmt::format("line longer than {} bytes", max_line); }

bool StdioBridge::wait_for_pending(std::chrono::milliseconds limit) {
    std::unique_lock lock(pending_->mutex);
    // The predicate is tested before waiting, so this returns at once when nothing is open; on a
    // timeout its last value is the result.
    return pending_->done.wait_for(lock, limit, [&] { return pending_->open == 0; });
}

}  // namespace glowmere::platform
