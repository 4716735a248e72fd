#pragma once

// The command dispatcher: the one handler the shell hands every named command
// call to. It finds the command by its exact name, takes the declared
// arguments out of the payload, runs the body and answers the call. A body
// words the operation's result; the operation announces its own change.
//
// Each command group registers its bodies in its own file:
//
//   void register_device_commands(Dispatcher& d) {
//       d.about("Add an Art-Net device", Answer::object("the new device"));
//       d.add_sync("add_device", args(arg<std::string>("name"), arg<std::string>("ip"),
//                                     arg<std::uint16_t>("port")),
//                  Uses::State,
//                  [](const CommandEnv& env, std::string name, std::string ip, std::uint16_t port)
//                      -> CommandResult { ... operations::add_device(*env.services, ...) ... });
//   }
//
// Synchronous bodies run on the calling thread (the shell's event-loop
// thread); those that work on files (add_file_sync) run on the file worker
// when the context has one, so that a slow or stuck disk holds up neither
// the reading of the bridge's input nor any other command; they keep their
// order among themselves. Asynchronous bodies are coroutines returning
// boost::asio::awaitable<CommandResult>; they run as tasks on the async task
// pool and the call is answered when the task ends.
//
// The registrations describe the commands for the command reference: the
// arguments and the mode come from the registration itself, the line of
// what a command does and its answer from the about() right above it.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>

#include "commands/command_args.hpp"
#include "commands/command_description.hpp"
#include "commands/command_result.hpp"
#include "operations/services.hpp"
#include "platform/command_call.hpp"
#include "platform/shell.hpp"

namespace glowmere::commands {

// What a body gets besides its arguments.
struct CommandEnv {
    std::shared_ptr<platform::Shell> shell;  // the application handle: events and channels
    operations::ServicesHandle services;     // set for commands registered with Uses::State
    boost::asio::any_io_executor executor;   // the async task pool
};

// Whether the body works on the application's state (the operations'
// services and stores).
enum class Uses { Nothing, State };

struct DispatcherContext {
    std::shared_ptr<platform::Shell> shell;
    // The services registered with the shell; null before set-up registered them.
    std::function<operations::ServicesHandle()> find_services;
    boost::asio::any_io_executor executor;
    // Where file bodies run (platform::FileWorker); none: on the calling thread.
    std::optional<boost::asio::any_io_executor> file_executor = std::nullopt;
};

// "command `x`: the application state `zustand` is not registered"
std::string state_missing_text(std::string_view command);

struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const noexcept { return std::hash<std::string_view>{}(name); }
};

class Dispatcher {
public:
    explicit Dispatcher(DispatcherContext context);

    template <class... T, class Body>
    void add_sync(std::string_view name, ArgList<T...> list, Uses uses, Body body);
    template <class... T, class Body>
    void add_file_sync(std::string_view name, ArgList<T...> list, Uses uses, Body body);
    template <class... T, class Body>
    void add_async(std::string_view name, ArgList<T...> list, Uses uses, Body body);

    // What the command registered next does, in one line, and what it answers.
    void about(std::string_view summary, Answer answer);
    // The group the commands registered from now on belong to (a heading of the reference).
    void begin_group(std::string_view title);

    // The shell's command handler: false (call untouched) for a name that is
    // not registered; otherwise the call is answered, now or when its task ends.
    bool dispatch(platform::CommandCall& call);

    bool has(std::string_view name) const;
    std::vector<std::string> names() const;  // sorted
    // Every command in registration order.
    const std::vector<CommandDescription>& descriptions() const { return descriptions_; }

private:
    using Entry = std::function<void(platform::CommandCall&)>;

    void add_entry(std::string_view name, Entry entry, CommandMode mode, std::vector<ArgDescription> args);
    // Both synchronous kinds; file work goes to the file worker when there is one.
    template <class... T, class Body>
    void add_sync_entry(std::string_view name, ArgList<T...> list, Uses uses, Body body, bool file_work);
    // The env for one call; an error text when the state is needed but absent.
    util::Result<CommandEnv> make_env(std::string_view name, Uses uses) const;

    DispatcherContext context_;
    std::unordered_map<std::string, Entry, NameHash, std::equal_to<>> entries_;
    std::vector<CommandDescription> descriptions_;
    std::string group_;
    CommandDoc next_doc_;  // from about(), for the next registration
};

// Turns a body's result into the answer of the call.
platform::CommandReply to_reply(CommandResult result);
// "command `x` failed: <what>" for a body that threw.
std::string body_failure_text(std::string_view command, std::string_view what);

template <class... T, class Body>
void Dispatcher::add_sync(std::string_view name, ArgList<T...> list, Uses uses, Body body) {
    add_sync_entry(name, list, uses, std::move(body), false);
}

template <class... T, class Body>
void Dispatcher::add_file_sync(std::string_view name, ArgList<T...> list, Uses uses, Body body) {
    add_sync_entry(name, list, uses, std::move(body), true);
}

template <class... T, class Body>
void Dispatcher::add_sync_entry(std::string_view name, ArgList<T...> list, Uses uses, Body body, bool file_work) {
    static_assert(std::is_invocable_r_v<CommandResult, Body, const CommandEnv&, T...>,
                  "a synchronous body takes (const CommandEnv&, arguments...) and returns CommandResult");
    auto entry = [this, command = std::string(name), list, uses, body, file_work](platform::CommandCall& call) {
        auto taken = take_arguments(command, call.payload, list);
        if (!taken) return call.respond(platform::CommandReply::error_text(taken.error()));
        auto env = make_env(command, uses);
        if (!env) return call.respond(platform::CommandReply::error_text(env.error()));
        auto run = [command, body, env = std::move(*env), arguments = std::move(*taken),
                    respond = call.respond]() mutable {
            CommandResult result = util::Err(std::string());
            try {
                result = std::apply(
                    [&](auto&... a) -> CommandResult { return body(std::as_const(env), std::move(a)...); }, arguments);
            } catch (const std::exception& e) {
                result = util::Err(body_failure_text(command, e.what()));
            }
            respond(to_reply(std::move(result)));
        };
        if (file_work && context_.file_executor) boost::asio::post(*context_.file_executor, std::move(run));
        else run();
    };
    add_entry(name, std::move(entry), file_work ? CommandMode::SyncFile : CommandMode::Sync, describe_args(list));
}

template <class... T, class Body>
void Dispatcher::add_async(std::string_view name, ArgList<T...> list, Uses uses, Body body) {
    static_assert(std::is_invocable_r_v<boost::asio::awaitable<CommandResult>, Body, CommandEnv, T...>,
                  "an asynchronous body takes (CommandEnv, arguments...) and returns awaitable<CommandResult>");
    auto entry = [this, command = std::string(name), list, uses, body](platform::CommandCall& call) {
        auto taken = take_arguments(command, call.payload, list);
        if (!taken) return call.respond(platform::CommandReply::error_text(taken.error()));
        auto env = make_env(command, uses);
        if (!env) return call.respond(platform::CommandReply::error_text(env.error()));
        auto executor = env->executor;  // before env is moved into the task
        boost::asio::co_spawn(
            executor,
            [command, body, env = std::move(*env), arguments = std::move(*taken),
             respond = call.respond]() mutable -> boost::asio::awaitable<void> {
                CommandResult result = util::Err(std::string());
                try {
                    result = co_await std::apply([&](auto&... a) { return body(env, std::move(a)...); }, arguments);
                } catch (const std::exception& e) {
                    result = util::Err(body_failure_text(command, e.what()));
                }
                respond(to_reply(std::move(result)));
            },
            boost::asio::detached);
    };
    add_entry(name, std::move(entry), CommandMode::Async, describe_args(list));
}

}  // namespace glowmere::commands
