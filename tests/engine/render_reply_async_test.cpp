// Waiting for a render-loop reply from a coroutine: the outcome (answered,
// dropped, timed out) whichever way the reply ends, each waiter woken once by
// its reply's notice on its own executor, and no wake-up while the reply is
// pending (counted on the io_context, not timed).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/strand.hpp>

#include "engine/render_reply_async.hpp"

using namespace glowmere::engine;
namespace asio = boost::asio;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

using Reply = RenderReply<std::string>;
using Timed = std::optional<TimedReply<std::string>>;

// Creating the awaitable and awaiting it are separate statements, so any temporary made for the
// call is destroyed before the wait starts. The result goes through a raw pointer: the caller's
// Timed must outlive the io_context's run, and it stays empty if the coroutine never finishes.
template <class Future>
asio::awaitable<void> wait_until(PendingReply<Future> pending, Clock::time_point deadline, Timed* out) {
    auto waiting = await_render_reply_until(std::move(pending), deadline);
    out->emplace(co_await std::move(waiting));
}

// The outer optional says whether the coroutine finished, the inner one is the reply itself. A
// dropped reply thus ends as a filled outer optional holding an empty inner one, while a waiter
// that never woke leaves the outer one empty.
asio::awaitable<void> wait(PendingReply<std::future<std::string>> pending,
                           std::optional<std::optional<std::string>>* out) {
    auto waiting = await_render_reply(std::move(pending));
    out->emplace(co_await std::move(waiting));
}

// What the render thread does with a reply.
using Ending = std::function<void(ReplySender<std::string>&)>;
void answer(ReplySender<std::string>& sender) { sender.set_value("status"); }
// The reply moves into a local that is destroyed at the closing brace, so the sender's destructor
// ends it while the caller's object lives on, moved from.
void drop(ReplySender<std::string>& sender) { ReplySender<std::string> gone(std::move(sender)); }
// Here the move assignment, not a destructor, has to give up the unanswered reply.
void drop_by_replacing(ReplySender<std::string>& sender) { sender = ReplySender<std::string>{}; }

struct EndingCase {
    const char* name;
    Ending end;
    std::optional<std::string> expected;  // none: dropped
};

const std::vector<EndingCase>& ending_cases() {
    static const std::vector<EndingCase> cases{
        {"answered", answer, "status"},
        {"sender destroyed unanswered", drop, std::nullopt},
        {"sender replaced unanswered", drop_by_replacing, std::nullopt},
    };
    return cases;
}

}  // namespace

// Three endings, each before and during the wait, make six rounds, and each round puts one waiter
// with a deadline and one without on the same io_context.
TEST(RenderReplyAsync, EveryEndingOfTheReplyBeforeOrWhileWaiting) {
    for (const auto& c : ending_cases()) {
        for (const bool while_waiting : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (while_waiting ? ", while waiting" : ", before the wait"));
            auto timed_reply = make_render_reply<std::string>();
            auto plain_reply = make_render_reply<std::string>();
            asio::io_context io;
            Timed timed;
            std::optional<std::optional<std::string>> plain;
            // The coroutines only start inside io.run(), so ending the replies here means both are
            // over before either waiter looks at them.
            if (!while_waiting) {
                c.end(timed_reply.sender);
                c.end(plain_reply.sender);
            }
            // Five seconds is far beyond the 20 ms sleep, so a lost wake-up shows as TimedOut
            // instead of the expected outcome.
            asio::co_spawn(io, wait_until(std::move(timed_reply.pending), Clock::now() + 5s, &timed), asio::detached);
            asio::co_spawn(io, wait(std::move(plain_reply.pending), &plain), asio::detached);
            std::thread render;
            if (while_waiting) {
                // The sleep gives both waiters time to suspend first. The thread uses this round's
                // locals by reference, so it has to be joined before the round ends.
                render = std::thread([&] {
                    std::this_thread::sleep_for(20ms);
                    c.end(timed_reply.sender);
                    c.end(plain_reply.sender);
                });
            }
            io.run();  // returns once both waiters are done
            // Joined ahead of the ASSERT lines, which return from the test on failure: destroying
            // a thread that is still joinable would terminate the program. In the rounds without a
            // thread, joinable() is false.
            if (render.joinable()) render.join();

            ASSERT_TRUE(timed.has_value());
            EXPECT_EQ(timed->outcome, c.expected ? ReplyOutcome::Answered : ReplyOutcome::Dropped);
            EXPECT_EQ(timed->value, c.expected);
            ASSERT_TRUE(plain.has_value());
            EXPECT_EQ(*plain, c.expected);
        }
    }
}

TEST(RenderReplyAsync, TheDeadline) {
    // Passed first: timed out, and the waiter left nothing behind for the answer.
    {
        auto reply = make_render_reply<std::string>();
        asio::io_context io;
        Timed timed;
        // The sender stays alive in this block, so the wait can't end as a drop; only the deadline
        // can finish it and let run() return.
        asio::co_spawn(io, wait_until(std::move(reply.pending), Clock::now() + 30ms, &timed), asio::detached);
        io.run();
        ASSERT_TRUE(timed.has_value());
        EXPECT_EQ(timed->outcome, ReplyOutcome::TimedOut);
        EXPECT_FALSE(timed->value.has_value());
        reply.sender.set_value("late");
        // run() left the io_context stopped when it ran out of work. Without restart(), poll()
        // would return 0 even if the late answer had queued a handler, and the check would prove
        // nothing.
        io.restart();
        EXPECT_EQ(io.poll(), 0u);
    }
    // The clock's end (an edit without a limit) never passes.
    {
        auto reply = make_render_reply<std::string>();
        asio::io_context io;
        Timed timed;
        // max() leaves no room for arithmetic: adding any positive duration to this deadline would
        // overflow.
        asio::co_spawn(io, wait_until(std::move(reply.pending), Clock::time_point::max(), &timed), asio::detached);
        std::thread render([&] {
            std::this_thread::sleep_for(20ms);
            reply.sender.set_value("status");
        });
        io.run();
        render.join();
        ASSERT_TRUE(timed.has_value());
        EXPECT_EQ(timed->outcome, ReplyOutcome::Answered);
    }
    // Already passed: an answer that is there still counts, none times out at once.
    for (const bool answered : {true, false}) {
        SCOPED_TRACE(answered ? "answered" : "unanswered");
        auto reply = make_render_reply<std::string>();
        // With the deadline 1 ms in the past in both rounds, the reply's state alone decides: a
        // ready answer wins over the passed deadline, an unanswered one gives TimedOut.
        if (answered) reply.sender.set_value("status");
        asio::io_context io;
        Timed timed;
        asio::co_spawn(io, wait_until(std::move(reply.pending), Clock::now() - 1ms, &timed), asio::detached);
        io.run();
        ASSERT_TRUE(timed.has_value());
        EXPECT_EQ(timed->outcome, answered ? ReplyOutcome::Answered : ReplyOutcome::TimedOut);
    }
}

TEST(RenderReplyAsync, OneAnswerWakesEveryWaiterOfASharedReply) {
    constexpr std::size_t kWaiters = 256;
    auto reply = make_render_reply<std::string>();
    auto shared = share_reply(std::move(reply.pending));
    asio::io_context io;
    // Sized up front and never grown, because every waiter keeps a pointer to its own element.
    std::vector<Timed> results(kWaiters);
    // The shared reply is passed as an lvalue, so each coroutine gets its own copy of it and all
    // of them wait for the one answer.
    for (auto& result : results) asio::co_spawn(io, wait_until(shared, Clock::now() + 5s, &result), asio::detached);
    std::thread render([&] {
        std::this_thread::sleep_for(20ms);
        reply.sender.set_value("status");
    });
    io.run();
    render.join();
    for (const auto& result : results) {
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->outcome, ReplyOutcome::Answered);
        EXPECT_EQ(result->value, "status");
    }
}

TEST(RenderReplyAsync, AWaiterOnAStrandResumesOnIt) {
    asio::io_context io;
    auto strand = asio::make_strand(io);
    auto timed_reply = make_render_reply<std::string>();
    auto plain_reply = make_render_reply<std::string>();
    std::atomic<int> on_strand{0};
    // The lambda captures nothing on purpose of lifetime: parameters are kept in the coroutine's
    // frame, whereas captures would stay in the lambda object and be reached through it after each
    // suspension.
    auto check = [](asio::strand<asio::io_context::executor_type> s, std::atomic<int>* count,
                    PendingReply<std::future<std::string>> timed,
                    PendingReply<std::future<std::string>> plain) -> asio::awaitable<void> {
        auto waiting_timed = await_render_reply_until(std::move(timed), Clock::now() + 5s);
        const auto t = co_await std::move(waiting_timed);
        if (t.outcome == ReplyOutcome::Answered && s.running_in_this_thread()) ++*count;
        auto waiting_plain = await_render_reply(std::move(plain));
        const auto p = co_await std::move(waiting_plain);
        if (p && s.running_in_this_thread()) ++*count;
    };
    asio::co_spawn(strand, check(strand, &on_strand, std::move(timed_reply.pending), std::move(plain_reply.pending)),
                   asio::detached);
    std::thread render([&] {
        std::this_thread::sleep_for(20ms);
        timed_reply.sender.set_value("status");
        // The second pause lets the coroutine get past the first reply and suspend on the second,
        // so both resumptions come from a real wait.
        std::this_thread::sleep_for(20ms);
        plain_reply.sender.set_value("status");
    });
    std::vector<std::thread> pool;
    // Three threads run the io_context, so a resumption that bypassed the strand would fail
    // running_in_this_thread(). The coroutine is spawned before them, since run() returns at once
    // when there is no work.
    for (int i = 0; i < 3; ++i) pool.emplace_back([&] { io.run(); });
    render.join();
    for (auto& t : pool) t.join();
    // One count for each of the two waits, added only if it was answered and resumed on the
    // strand.
    EXPECT_EQ(on_strand.load(), 2);
}

// A waiter runs once to where it suspends; nothing runs on its io_context
// until the answer comes (a 1 ms poll would run some fifty times).
TEST(RenderReplyAsync, NothingRunsWhileTheAnswerIsPending) {
    struct Case {
        const char* name;
        bool with_deadline;
        std::size_t after_answer;  // the wake-up, and a deadline's cancelled timer
    };
    for (const Case& c : {Case{"with a deadline", true, 2}, Case{"without", false, 1}}) {
        SCOPED_TRACE(c.name);
        auto reply = make_render_reply<std::string>();
        asio::io_context io;
        Timed timed;
        std::optional<std::optional<std::string>> plain;
        if (c.with_deadline)
            asio::co_spawn(io, wait_until(std::move(reply.pending), Clock::now() + 5s, &timed), asio::detached);
        else asio::co_spawn(io, wait(std::move(reply.pending), &plain), asio::detached);
        std::atomic<bool> answered{false};
        std::thread render([&] {
            std::this_thread::sleep_for(50ms);
            // Set before the answer is sent. The other way round, a quick wake-up could be counted
            // as having run before the answer.
            answered = true;
            reply.sender.set_value("status");
        });
        // run_one() blocks until a handler has run and returns 0 once no work is left; the flag is
        // read after it returns. With a deadline the counts should be 1 before and 2 after,
        // without one 1 and 1.
        std::size_t before_answer = 0, after_answer = 0;
        while (io.run_one()) ++(answered ? after_answer : before_answer);
        render.join();
        EXPECT_EQ(before_answer, 1u);  // the waiter's start
        EXPECT_EQ(after_answer, c.after_answer);
        EXPECT_TRUE(c.with_deadline ? timed.has_value() && timed->value == "status"
                                    : plain.has_value() && *plain == "status");
    }
}
