// The dispatcher's argument rules, answers and rejections, checked with test
// commands of every argument kind (through the stdio bridge in-process, so
// the lines are the ones the front end sees).

#include <gtest/gtest.h>
#include <unistd.h>

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <nlohmann/json.hpp>

#include <future>
#include <mutex>
#include <thread>

#include "commands/dispatcher.hpp"
#include "json/reader.hpp"
#include "platform/file_worker.hpp"
#include "platform/stdio_bridge.hpp"
#include "platform/task_pool.hpp"
#include "support/recording_shell.hpp"

using namespace glowmere;
using commands::arg;
using commands::args;
using commands::CommandEnv;
using commands::CommandResult;
using commands::Uses;
using Json = nlohmann::json;

namespace {

// Joins the pieces through a pipe: a test hands a line to the bridge, the bridge passes the call
// to the dispatcher, and the LineWriter puts the answer into the write end, from whose other side
// next() reads it back.
class DispatcherTest : public ::testing::Test {
protected:
    DispatcherTest() {
        int fds[2];
        EXPECT_EQ(::pipe(fds), 0);
        read_fd_ = fds[0];
        write_fd_ = fds[1];
        output_ = std::make_shared<platform::LineWriter>(write_fd_);
        // Shell and bridge share this writer, so events and answers come out as one stream whose
        // order the tests can check.
        shell_ = std::make_shared<platform::HeadlessShell>(output_);
        // services_ is fetched through the function and stays empty here, so a command that
        // declares Uses::State is refused.
        dispatcher_ = std::make_unique<commands::Dispatcher>(
            commands::DispatcherContext{shell_, [this] { return services_; }, pool_.executor()});
        register_test_commands();
        bridge_ = std::make_unique<platform::StdioBridge>(
            shell_, output_, [this](platform::CommandCall& c) { return dispatcher_->dispatch(c); });
    }
    ~DispatcherTest() override {
        output_->flush();
        output_.reset();
        bridge_.reset();
        ::close(write_fd_);
        ::close(read_fd_);
    }

    void register_test_commands() {
        auto& d = *dispatcher_;
        d.add_sync("add_device", args(arg<std::string>("name"), arg<std::string>("ip"), arg<std::uint16_t>("port")),
                   Uses::Nothing, [this](const CommandEnv&, std::string name, std::string ip, std::uint16_t port) {
                       // Counted so that a test can show that a rejected call did not get as far
                       // as the body.
                       ++bodies_run_;
                       return CommandResult(commands::ok_text(name + "@" + ip + ":" + std::to_string(port)));
                   });
        d.add_sync("set_sequence_position", args(arg<std::uint64_t>("positionMs")), Uses::Nothing,
                   [](const CommandEnv&, std::uint64_t ms) { return CommandResult(commands::ok_json(ms)); });
        // Usize keeps its own name in error messages, usize instead of u64. The two optional
        // arguments may be left out of the call.
        d.add_sync("assign",
                   args(arg<commands::Usize>("position"), arg<std::optional<std::uint8_t>>("priority"),
                        arg<std::optional<std::vector<std::string>>>("targetFixtureIds")),
                   Uses::Nothing,
                   [](const CommandEnv&, commands::Usize position, std::optional<std::uint8_t> priority,
                      std::optional<std::vector<std::string>> targets) {
                       Json out = {{"position", position.value},
                                   {"priority", priority ? Json(*priority) : Json(nullptr)},
                                   {"targets", targets ? Json(*targets) : Json(nullptr)}};
                       return CommandResult(commands::ok_raw_json(out.dump()));
                   });
        d.add_sync("mixed", args(arg<bool>("on"), arg<float>("value"), arg<std::int32_t>("x")), Uses::Nothing,
                   [](const CommandEnv&, bool on, float value, std::int32_t x) {
                       return CommandResult(commands::ok_raw_json(Json{{"on", on}, {"value", value}, {"x", x}}.dump()));
                   });
        d.add_sync("needs_state", commands::no_args(), Uses::State,
                   [](const CommandEnv&) { return CommandResult(commands::ok_null()); });
        // This text reaches the caller unchanged, while the exception of the next command gets the
        // command name put in front.
        d.add_sync("fails", commands::no_args(), Uses::Nothing,
                   [](const CommandEnv&) -> CommandResult { return util::Err("Ungueltiges JSON-Format: x"); });
        d.add_sync("throws", commands::no_args(), Uses::Nothing,
                   [](const CommandEnv&) -> CommandResult { throw std::runtime_error("boom"); });
        d.add_sync("bytes", commands::no_args(), Uses::Nothing, [](const CommandEnv&) {
            return CommandResult(commands::ok_bytes({0, 1, 2, 0xff}));
        });
        // JSON has no NaN; the answer must still be valid JSON and holds null.
        d.add_sync("nan", commands::no_args(), Uses::Nothing,
                   [](const CommandEnv&) { return CommandResult(commands::ok_json(std::nan(""))); });
        // Takes env by value: the coroutine goes on after dispatch has returned, when a reference
        // could point at nothing.
        d.add_async("wait_then_answer", args(arg<std::uint32_t>("ms")), Uses::Nothing,
                    [](CommandEnv env, std::uint32_t ms) -> boost::asio::awaitable<CommandResult> {
                        boost::asio::steady_timer timer(env.executor, std::chrono::milliseconds(ms));
                        // Waiting suspends the coroutine and leaves the single pool thread free,
                        // unlike a sleep.
                        co_await timer.async_wait(boost::asio::use_awaitable);
                        co_return commands::ok_text("waited");
                    });
        d.add_sync("emit", commands::no_args(), Uses::Nothing, [](const CommandEnv& env) {
            // The event goes out before the body returns, so its line comes ahead of the answer.
            env.shell->emit_event("geraete-aktualisiert", "null");
            return CommandResult(commands::ok_null());
        });
    }

    // Sends one line and returns the next output line.
    Json send(const std::string& line) {
        // The line returned need not belong to this call: it can be an event or the late answer to
        // an earlier one.
        bridge_->handle_line(line);
        return next();
    }
    // Reads on until a whole line is there. read blocks while the pipe is open and empty, so call
    // this only when a line is due; end of input or a read error gives a null value.
    Json next() {
        output_->flush();
        while (true) {
            // One read can bring several lines or part of one. The rest stays in buffer_ and is
            // used up before the pipe is read again.
            if (auto nl = buffer_.find('\n'); nl != std::string::npos) {
                std::string line = buffer_.substr(0, nl);
                buffer_.erase(0, nl + 1);
                return Json::parse(line);
            }
            char chunk[4096];
            ssize_t n = ::read(read_fd_, chunk, sizeof chunk);
            if (n <= 0) return nullptr;
            buffer_.append(chunk, static_cast<std::size_t>(n));
        }
    }
    // A successful answer has no error key, and indexing it then gives null, which equals none of
    // the expected texts.
    Json error_of(const std::string& cmd, const Json& a) {
        return send(Json{{"id", 1}, {"cmd", cmd}, {"args", a}}.dump())["error"];
    }

    int read_fd_ = -1, write_fd_ = -1;
    std::string buffer_;
    // One thread, and declared before the dispatcher and the bridge: members are destroyed in
    // reverse order, so the pool outlives both.
    platform::TaskPool pool_{1};
    glowmere::operations::ServicesHandle services_;
    std::shared_ptr<platform::LineWriter> output_;
    std::shared_ptr<platform::HeadlessShell> shell_;
    std::unique_ptr<commands::Dispatcher> dispatcher_;
    std::unique_ptr<platform::StdioBridge> bridge_;
    int bodies_run_ = 0;
};

}  // namespace

TEST_F(DispatcherTest, ArgumentsConvertOrAreRejectedNamingCommandAndKey) {
    struct Case {
        const char* command;
        Json args;
        const char* error;
    };
    // Integers outside the range of the type are an invalid value, while a fraction, a string or a
    // number for a boolean is an invalid type. Nothing is converted silently: the text 6454 is no
    // port and 1 is not true. An args value that is a list has no keys, so the first argument
    // counts as missing.
    const std::vector<Case> cases = {
        {"add_device",
         {{"name", "A"}, {"ip", "1.2.3.4"}, {"port", 70000}},
         "command `add_device`: invalid argument `port`: invalid value: integer `70000`, expected u16"},
        {"add_device",
         {{"name", "A"}, {"ip", "1.2.3.4"}, {"port", -1}},
         "command `add_device`: invalid argument `port`: invalid value: integer `-1`, expected u16"},
        {"add_device",
         {{"name", "A"}, {"ip", "1.2.3.4"}, {"port", 6454.5}},
         "command `add_device`: invalid argument `port`: invalid type: floating point `6454.5`, expected u16"},
        {"add_device",
         {{"name", "A"}, {"ip", "1.2.3.4"}, {"port", "6454"}},
         "command `add_device`: invalid argument `port`: invalid type: string \"6454\", expected u16"},
        {"add_device",
         {{"device_id", "x"}, {"ip", "1.2.3.4"}, {"port", 1}},
         "command `add_device`: missing required argument `name`"},
        // Two faults: the first in argument order decides.
        {"add_device",
         {{"name", 1}, {"port", 70000}},
         "command `add_device`: invalid argument `name`: invalid type: integer `1`, expected a string"},
        {"add_device", Json::array(), "command `add_device`: missing required argument `name`"},
        {"set_sequence_position",
         {{"positionMs", -1}},
         "command `set_sequence_position`: invalid argument `positionMs`: invalid value: integer `-1`, expected u64"},
        {"assign",
         {{"position", -1}},
         "command `assign`: invalid argument `position`: invalid value: integer `-1`, expected usize"},
        {"assign",
         {{"position", 1}, {"priority", 300}},
         "command `assign`: invalid argument `priority`: invalid value: integer `300`, expected u8"},
        {"assign",
         {{"position", 1}, {"targetFixtureIds", {"a", 2}}},
         "command `assign`: invalid argument `targetFixtureIds`: invalid type: integer `2`, expected a string"},
        {"mixed",
         {{"on", 1}, {"value", 1}, {"x", 1}},
         "command `mixed`: invalid argument `on`: invalid type: integer `1`, expected a boolean"},
        {"mixed",
         {{"on", true}, {"value", 1}, {"x", 2147483648LL}},
         "command `mixed`: invalid argument `x`: invalid value: integer `2147483648`, expected i32"},
    };
    for (const auto& c : cases) EXPECT_EQ(error_of(c.command, c.args), c.error) << c.args.dump();
    // No add_device row got as far as the body, not even those whose name and ip were fine and
    // only the port was bad.
    EXPECT_EQ(bodies_run_, 0);

    // 65535 is the highest u16, and the key extra, which the command does not declare, is ignored.
    EXPECT_EQ(send(R"({"id":2,"cmd":"add_device","args":{"name":"A","ip":"1.2.3.4","port":65535,"extra":true}})"),
              (Json{{"id", 2}, {"ok", "A@1.2.3.4:65535"}}));
    // The largest u64 must come back digit for digit; on the way through a double it would turn
    // into 18446744073709551616.
    EXPECT_EQ(send(R"({"id":3,"cmd":"set_sequence_position","args":{"positionMs":18446744073709551615}})")["ok"],
              18446744073709551615ull);
    EXPECT_EQ(send(R"({"id":4,"cmd":"mixed","args":{"on":false,"value":1,"x":-2147483648}})")["ok"],
              (Json{{"on", false}, {"value", 1.0}, {"x", -2147483648LL}}));
}

// A missing key and an explicit null mean the same to an optional argument; position, which is not
// optional, is given each time.
TEST_F(DispatcherTest, OptionalArgumentsAbsentOrNullAreNone) {
    const Json none = {{"position", 7}, {"priority", nullptr}, {"targets", nullptr}};
    EXPECT_EQ(send(R"({"id":1,"cmd":"assign","args":{"position":7}})")["ok"], none);
    EXPECT_EQ(send(R"({"id":1,"cmd":"assign","args":{"position":7,"priority":null,"targetFixtureIds":null}})")["ok"],
              none);
    EXPECT_EQ(send(R"({"id":1,"cmd":"assign","args":{"position":7,"priority":250,"targetFixtureIds":["a"]}})")["ok"],
              (Json{{"position", 7}, {"priority", 250}, {"targets", {"a"}}}));
}

TEST_F(DispatcherTest, BytesPayloadsAreRefusedForEveryArgument) {
    std::optional<platform::CommandReply> reply;
    // Calls the dispatcher directly with bytes in place of JSON arguments. reply is read right
    // after dispatch, so the refusal has to arrive before that returns.
    platform::CommandCall call{"assign", std::vector<std::uint8_t>{1, 2},
                               [&](platform::CommandReply r) { reply = std::move(r); }};
    ASSERT_TRUE(dispatcher_->dispatch(call));
    // json holds the encoded text, hence the quotes at both ends. The message names position
    // because it is the first argument.
    EXPECT_EQ(reply->json,
              "\"command `assign`: expected a value for argument `position`, but the call carried a bytes payload\"");
    // For an unknown name dispatch returns false and must leave the callback alone; calling it
    // would fail the test.
    platform::CommandCall unknown{"nope", glowmere::json::Value(), [](platform::CommandReply) { FAIL(); }};
    EXPECT_FALSE(dispatcher_->dispatch(unknown));
}

TEST_F(DispatcherTest, AnswersErrorsBytesAndEventsInOrder) {
    EXPECT_EQ(send(R"({"id":1,"cmd":"fails"})"), (Json{{"id", 1}, {"error", "Ungueltiges JSON-Format: x"}}));
    EXPECT_EQ(send(R"({"id":1,"cmd":"throws"})")["error"], "command `throws` failed: boom");
    // The four bytes 00 01 02 ff in base64: the first three give AAEC, the last one /w with two
    // padding signs.
    EXPECT_EQ(send(R"({"id":1,"cmd":"bytes"})"), (Json{{"id", 1}, {"ok_bytes", "AAEC/w=="}}));
    EXPECT_EQ(send(R"({"id":1,"cmd":"nan"})")["ok"], nullptr);
    EXPECT_EQ(send(R"({"id":1,"cmd":"needs_state"})")["error"],
              "command `needs_state`: the application state `zustand` is not registered");
    EXPECT_EQ(send(R"({"id":5,"cmd":"emit"})"), (Json{{"event", "geraete-aktualisiert"}, {"payload", nullptr}}));
    EXPECT_EQ(next(), (Json{{"id", 5}, {"ok", nullptr}}));
}

TEST_F(DispatcherTest, AsynchronousCallsAreAnsweredWhenTheirTaskEnds) {
    // The id is a string here and comes back as sent; answers that arrive out of order are told
    // apart by it.
    bridge_->handle_line(R"({"id":"slow","cmd":"wait_then_answer","args":{"ms":30}})");
    // The bridge goes on at once; the fast call is answered first.
    EXPECT_EQ(send(R"({"id":"fast","cmd":"fails"})")["id"], "fast");
    EXPECT_TRUE(bridge_->wait_for_pending(std::chrono::seconds(10)));
    EXPECT_EQ(next(), (Json{{"id", "slow"}, {"ok", "waited"}}));
    EXPECT_EQ(error_of("wait_then_answer", {{"ms", -5}}),
              "command `wait_then_answer`: invalid argument `ms`: invalid value: integer `-5`, expected u32");
}

TEST(DispatcherNames, MatchingIsExactAndCaseSensitive) {
    platform::TaskPool pool(1);
    commands::Dispatcher d({std::make_shared<glowmere::testing::RecordingShell>(), nullptr, pool.executor()});
    d.add_sync("greet", args(arg<std::string>("name")), Uses::Nothing,
               [](const CommandEnv&, std::string) { return CommandResult(commands::ok_null()); });
    EXPECT_TRUE(d.has("greet"));
    for (const char* other : {"Greet", "GREET", "gree", "greets", " greet", ""}) EXPECT_FALSE(d.has(other)) << other;
    // A second entry under a taken name throws, even when its arguments differ from the first.
    EXPECT_THROW(d.add_sync("greet", commands::no_args(), Uses::Nothing,
                            [](const CommandEnv&) { return CommandResult(commands::ok_null()); }),
                 std::logic_error);
}

TEST(DispatcherFileBodies, RunOnTheFileWorkerInOrderWhileOtherCommandsAreAnswered) {
    platform::TaskPool pool(1);
    platform::FileWorker worker;
    commands::Dispatcher d(
        {std::make_shared<glowmere::testing::RecordingShell>(), nullptr, pool.executor(), worker.executor()});
    std::promise<void> release;
    // A gate: the body waits on it until release.set_value(), so the test decides when the file
    // work ends and needs no sleep.
    std::shared_future<void> released = release.get_future().share();
    std::mutex mutex;
    std::vector<std::string> order;
    // The bodies use locals by reference, so the test collects both answers before it ends.
    d.add_file_sync("stuck_read", args(arg<std::string>("path")), Uses::Nothing,
                    [&](const CommandEnv&, std::string path) {
                        released.wait();  // a disk that does not answer
                        std::lock_guard lock(mutex);
                        order.push_back("read " + path);
                        return CommandResult(commands::ok_text(path));
                    });
    d.add_file_sync("write", args(arg<std::string>("path")), Uses::Nothing, [&](const CommandEnv&, std::string path) {
        std::lock_guard lock(mutex);
        order.push_back("write " + path);
        return CommandResult(commands::ok_null());
    });
    d.add_sync("greet", commands::no_args(), Uses::Nothing,
               [](const CommandEnv&) { return CommandResult(commands::ok_text("hi")); });

    // The callback fulfils the promise from whichever thread answers; a second answer to one call
    // would throw, since a promise can be set only once.
    auto call = [&](std::string name, std::string args_json, std::promise<platform::CommandReply>& answer) {
        auto payload = json::parse(args_json);
        platform::CommandCall c{std::move(name), std::move(payload).value(),
                                [&answer](platform::CommandReply r) { answer.set_value(std::move(r)); }};
        ASSERT_TRUE(d.dispatch(c));
    };
    std::promise<platform::CommandReply> stuck, after, greet;
    call("stuck_read", R"({"path":"a"})", stuck);
    call("write", R"({"path":"b"})", after);
    call("greet", "{}", greet);
    // The calling thread went on: greet is answered while the file work waits.
    auto greeted = greet.get_future();
    // Stops here on a timeout, because get would then block with the gate still shut.
    ASSERT_EQ(greeted.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(greeted.get().json, "\"hi\"");
    auto stuck_answer = stuck.get_future();
    // Twenty milliseconds without an answer show that the read is still held although greet is
    // already done.
    EXPECT_EQ(stuck_answer.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
    release.set_value();
    EXPECT_EQ(stuck_answer.get().json, "\"a\"");
    EXPECT_EQ(after.get_future().get().kind, platform::CommandReply::Kind::Ok);
    // order is filled on the worker thread, so it is read under the same lock.
    std::lock_guard lock(mutex);
    EXPECT_EQ(order, (std::vector<std::string>{"read a", "write b"}));  // file work keeps its order
}

// Leaving out the file executor turns add_file_sync into a plain synchronous call.
TEST(DispatcherFileBodies, WithoutAFileWorkerTheyRunOnTheCallingThread) {
    platform::TaskPool pool(1);
    commands::Dispatcher d({std::make_shared<glowmere::testing::RecordingShell>(), nullptr, pool.executor()});
    std::thread::id ran_on;
    d.add_file_sync("write", commands::no_args(), Uses::Nothing, [&](const CommandEnv&) {
        ran_on = std::this_thread::get_id();
        return CommandResult(commands::ok_null());
    });
    bool answered = false;
    platform::CommandCall c{"write", json::Value(), [&](platform::CommandReply) { answered = true; }};
    ASSERT_TRUE(d.dispatch(c));
    // Checked straight after dispatch without waiting: body and answer are finished when it
    // returns.
    EXPECT_TRUE(answered);
    EXPECT_EQ(ran_on, std::this_thread::get_id());
}
