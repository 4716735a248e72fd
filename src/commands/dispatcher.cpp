/*
 * Keeps the table of commands by name and runs the one a call asks for. Registration fills two
 * stores together: the entries that dispatch looks up and the descriptions for the reference,
 * which combine the pending about line with the current group title. The remaining functions word
 * the rejections, build a body's environment and turn its result into a reply.
 */
#include "commands/dispatcher.hpp"

#include <algorithm>
#include <stdexcept>

#include <fmt/format.h>

namespace glowmere::commands {

std::string missing_argument_text(std::string_view command, std::string_view key) {
    return fmt::format("command `{}`: missing required argument `{}`", command, key);
}

std::string invalid_argument_text(std::string_view command, std::string_view key, std::string_view complaint) {
    return fmt::format("command `{}`: invalid argument `{}`: {}", command, key, complaint);
}

// take_argument tests for bytes before it looks at optionality, so an optional argument gets this
// rejection too.
std::string bytes_payload_text(std::string_view command, std::string_view key) {
    return fmt::format("command `{}`: expected a value for argument `{}`, but the call carried a bytes payload",
                       command, key);
}

std::string state_missing_text(std::string_view command) {
    return fmt::format("command `{}`: the application state `zustand` is not registered", command);
}

std::string body_failure_text(std::string_view command, std::string_view what) {
    return fmt::format("command `{}` failed: {}", command, what);
}

// Bytes win over json when both are set. An empty json text becomes "null", so the reply still
// holds valid JSON.
platform::CommandReply to_reply(CommandResult result) {
    if (!result) return platform::CommandReply::error_text(result.error());
    CommandOutput& out = result.value();
    if (out.bytes) return platform::CommandReply::ok_bytes(std::move(*out.bytes));
    return platform::CommandReply::ok(out.json.empty() ? std::string("null") : std::move(out.json));
}

Dispatcher::Dispatcher(DispatcherContext context) : context_(std::move(context)) {}

void Dispatcher::add_entry(std::string_view name, Entry entry, CommandMode mode, std::vector<ArgDescription> args) {
    auto [it, inserted] = entries_.emplace(std::string(name), std::move(entry));
    // Thrown before the description is added, so a duplicate leaves the first entry and its
    // description as they were.
    if (!inserted) throw std::logic_error(fmt::format("command `{}` registered twice", name));
    descriptions_.push_back(
        {std::string(name), group_, std::move(args), mode, next_doc_.answer, std::string(next_doc_.summary)});
    // Cleared so that a command added without about does not inherit the previous one's line and
    // answer.
    next_doc_ = {};
}

// The answer's holds stays a view even in the stored description, so its text must live as long as
// that does; string literals do.
void Dispatcher::about(std::string_view summary, Answer answer) { next_doc_ = {summary, answer}; }

void Dispatcher::begin_group(std::string_view title) { group_ = std::string(title); }

util::Result<CommandEnv> Dispatcher::make_env(std::string_view name, Uses uses) const {
    CommandEnv env{context_.shell, nullptr, context_.executor};
    if (uses == Uses::State) {
        // A context without find_services ends in the same rejection as a lookup that finds
        // nothing. Commands with another Uses value run with null services.
        env.services = context_.find_services ? context_.find_services() : nullptr;
        if (!env.services) return util::Err(state_missing_text(name));
    }
    return env;
}

bool Dispatcher::dispatch(platform::CommandCall& call) {
    auto it = entries_.find(std::string_view(call.name));
    if (it == entries_.end()) return false;
    it->second(call);
    // True means the entry ran, not that the command succeeded.
    return true;
}

bool Dispatcher::has(std::string_view name) const { return entries_.find(name) != entries_.end(); }

std::vector<std::string> Dispatcher::names() const {
    std::vector<std::string> out;
    out.reserve(entries_.size());
    for (const auto& [name, entry] : entries_) out.push_back(name);
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace glowmere::commands
