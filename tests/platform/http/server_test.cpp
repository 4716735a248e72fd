/*
 * Runs the HTTP server on real loopback sockets and checks what a client sees on the wire: answer
 * heads and bodies, closings, deadlines, connection and body limits, and the log lines written
 * when a limit is reached. A fixture test fills a router and options, start() binds a port and
 * spawns serve() on a two-thread pool, and the test thread then talks to it through RawHttpClient.
 * Counters, flags and promises shared between handlers and the test thread are atomics or promises
 * held by shared pointers. TearDown() stops the server and collects the result of serve(), so an
 * unclean end fails the test that caused it. The last tests use no fixture: they check the
 * connection cap's arithmetic and how binding fails or resolves a name.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <future>
#include <thread>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/use_future.hpp>

#include "platform/http/router.hpp"
#include "platform/http/server.hpp"
#include "platform/task_pool.hpp"
#include "support/http_client.hpp"
#include "support/log_capture.hpp"
#include "util/log.hpp"

using namespace glowmere::platform;
using namespace glowmere::platform::http;
using glowmere::testing::RawHttpClient;
namespace asio = boost::asio;
using namespace std::chrono_literals;

namespace {

// Suspends the calling coroutine on a timer of its own executor, so no pool thread is held
// meanwhile. A cancelled wait throws out of the co_await and unwinds the caller, which the test
// with the hour-long sleep relies on.
asio::awaitable<void> sleep_for(std::chrono::milliseconds duration) {
    asio::steady_timer timer(co_await asio::this_coro::executor, duration);
    co_await timer.async_wait(asio::use_awaitable);
}

// Binds `address` on the pool; the error text, or the server (serving).
struct Bound {
    // Null exactly when binding failed; `error` then holds the reason.
    std::shared_ptr<Server> server;
    std::string error;
};

// Runs the asynchronous bind to its end and blocks the calling thread on a future. Call it from a
// thread outside the pool: on a pool of one thread the coroutine could never run while its caller
// waits.
Bound bind_on(TaskPool& pool, std::string address, Handler handler, ServerOptions options = {}) {
    auto ex = pool.executor();
    auto binding = [ex, address, handler, options]() -> asio::awaitable<Bound> {
        // Operands built before co_await (g++ 12 may destroy a temporary in it twice).
        auto binding = Server::bind(ex, address, handler, options);
        auto result = co_await std::move(binding);
        if (!result) co_return Bound{nullptr, result.error()};
        co_return Bound{*result, {}};
    };
    // The wait also keeps the lambda `binding` alive: the coroutine reads ex, address, handler and
    // options from that object until it ends.
    return asio::co_spawn(ex, binding(), asio::use_future).get();
}

// Gives each test its own server on a port the system picks, so that tests running side by side
// don't collide. A test calls start() first, since port() and server_ mean nothing before it.
class HttpServerTest : public ::testing::Test {
protected:
    // Binds, then leaves serve() running in the background with its outcome in served_. On a
    // failed bind the assertion returns early with server_ still null, which TearDown() checks
    // for.
    void start(Handler handler, ServerOptions options = {}) {
        Bound bound = bind_on(pool_, "127.0.0.1:0", std::move(handler), options);
        ASSERT_TRUE(bound.server) << bound.error;
        server_ = bound.server;
        // The server travels as a parameter: a coroutine must not use a
        // lambda's captures once the lambda is gone.
        auto serving = [](std::shared_ptr<Server> server) -> asio::awaitable<std::string> {
            auto result = co_await server->serve();
            co_return result ? std::string("stopped") : result.error();
        };
        served_ = asio::co_spawn(pool_.executor(), serving(server_), asio::use_future);
    }
    // get() blocks until serve() has returned, and "stopped" stands for a clean end; other text is
    // the server's error. A future gives its value once, so a test that reads served_ itself must
    // reset server_ to skip this. One test calls stop() early and leaves server_ set, so stop() is
    // called twice there.
    void TearDown() override {
        if (server_) {
            server_->stop();
            EXPECT_EQ(served_.get(), "stopped");
        }
    }
    std::uint16_t port() const { return server_->local_endpoint().port(); }

    // Declared first so that it is destroyed last: the server and the future let go before the
    // pool they ran on.
    TaskPool pool_{2};
    std::shared_ptr<Server> server_;
    std::future<std::string> served_;
};

// Routes shared by the tests: immediate, delayed, echoing and failing answers. They return fixed
// text or parts of the request and keep no state between requests.
Router hello_router() {
    Router router;
    router.add("/hello", {Method::get}, [](const Request&, const PathParams&) -> asio::awaitable<Reply> {
        co_return make_response(Status::ok, "hello world", kPlainTextUtf8);
    });
    router.add("/later", {Method::get}, [](const Request&, const PathParams&) -> asio::awaitable<Reply> {
        co_await sleep_for(50ms);  // answers after a wait that holds no thread
        co_return json_response(Status::ok, "{\"late\":true}");
    });
    // Half a second is long enough for a test to open another connection while this request is
    // still under way.
    router.add("/slow", {Method::get}, [](const Request&, const PathParams&) -> asio::awaitable<Reply> {
        co_await sleep_for(500ms);
        co_return json_response(Status::ok, "{\"slow\":true}");
    });
    router.add("/echo", {Method::post}, [](const Request& request, const PathParams&) -> asio::awaitable<Reply> {
        co_return make_response(Status::ok, request.body(), kPlainTextUtf8);
    });
    router.add("/header", {Method::get}, [](const Request& request, const PathParams&) -> asio::awaitable<Reply> {
        auto value = first_header(request, beast_http::field::authorization);
        co_return make_response(Status::ok, value ? std::string(*value) : "<none>");
    });
    router.add("/throws", {Method::get}, [](const Request&, const PathParams&) -> asio::awaitable<Reply> {
        throw std::runtime_error("boom");
        // Never reached, but a co_return makes this lambda a coroutine. Without one it would be a
        // plain function that throws when called, not when its result is awaited.
        co_return make_response(Status::ok, {});
    });
    return router;
}

// Lower-case hexadecimal without a prefix, the form of a chunk-size line: 900 gives "384". The
// buffer has ample room, as a 64-bit size takes at most 16 digits and the end mark.
std::string fmt_hex(std::size_t n) {
    char text[32];
    std::snprintf(text, sizeof text, "%zx", n);
    return text;
}

}  // namespace

TEST_F(HttpServerTest, AnswersRequestsOnOneKeptAliveConnection) {
    // The router is a temporary that is gone after this statement, so the handler it returns must
    // not depend on it any longer.
    start(hello_router().handler());
    RawHttpClient client(port());
    client.send_request("GET", "/hello");
    auto first = client.read_answer();
    ASSERT_TRUE(first);
    // Compares the whole head, so an added header or a changed order fails here as well. 11 is the
    // length of "hello world".
    EXPECT_EQ(first->head, "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: 11");
    EXPECT_EQ(first->body, "hello world");

    client.send_request("GET", "/later");
    auto second = client.read_answer();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->status, 200);
    EXPECT_EQ(second->body, "{\"late\":true}");
    EXPECT_EQ(second->header("Content-Type"), "application/json");
}

// The three requests leave in one send. The first takes 50 ms and the others need no wait, so a
// server that answered whichever was ready first would put "abc" in front.
TEST_F(HttpServerTest, PipelinedRequestsAreAnsweredInOrder) {
    start(hello_router().handler());
    RawHttpClient client(port());
    client.send(
        "GET /later HTTP/1.1\r\nHost: x\r\n\r\n"
        "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\n\r\nabc"
        "GET /nothing HTTP/1.1\r\nHost: x\r\n\r\n");
    auto a = client.read_answer();
    auto b = client.read_answer();
    auto c = client.read_answer();
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(a->body, "{\"late\":true}");
    EXPECT_EQ(b->body, "abc");
    EXPECT_EQ(c->status, 404);
    // The empty 404 still states its length; on a kept connection the client could not tell
    // otherwise where the answer ends.
    EXPECT_EQ(c->head, "HTTP/1.1 404 Not Found\r\nContent-Length: 0");
}

TEST_F(HttpServerTest, HeadSendsTheGetHeaderWithoutBody) {
    start(hello_router().handler());
    RawHttpClient client(port());
    client.send_request("HEAD", "/hello");
    // The argument tells the client that no body follows; otherwise it would wait for the 11 bytes
    // the head announces.
    auto head = client.read_answer(true);
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, 200);
    EXPECT_EQ(head->header("Content-Length"), "11");
    // The next answer follows directly: no body bytes were sent.
    client.send_request("GET", "/hello");
    auto next = client.read_answer();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->status, 200);
    EXPECT_EQ(next->body, "hello world");
}

// The route was added for GET alone, yet HEAD is listed in Allow, since GET routes answer HEAD
// too.
TEST_F(HttpServerTest, MethodNotAllowedCarriesAllow) {
    start(hello_router().handler());
    RawHttpClient client(port());
    client.send_request("PUT", "/hello");
    auto answer = client.read_answer();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->head, "HTTP/1.1 405 Method Not Allowed\r\nAllow: GET, HEAD\r\nContent-Length: 0");
}

TEST_F(HttpServerTest, HeaderBytesReachTheHandlerUnchanged) {
    start(hello_router().handler());
    RawHttpClient client(port());
    // The value has a double blank, two bytes outside ASCII and a trailing blank, each of which a
    // tidying parser might change. The blank after \xA4 also ends the hex escape, which would
    // otherwise take in any hex digit that followed.
    client.send_request("GET", "/header", "Authorization: Bearer  tok\xC3\xA4 \r\n");
    auto answer = client.read_answer();
    ASSERT_TRUE(answer);
    // Blanks after the colon are dropped; everything after them stays as sent.
    EXPECT_EQ(answer->body, "Bearer  tok\xC3\xA4 ");
}

// HTTP/1.0 closes by default, and this request doesn't ask to keep the connection. 15 characters
// cover exactly "HTTP/1.0 200 OK".
TEST_F(HttpServerTest, Http10ConnectionClosesAfterTheAnswer) {
    start(hello_router().handler());
    RawHttpClient client(port());
    client.send("GET /hello HTTP/1.0\r\n\r\n");
    auto answer = client.read_answer();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->head.substr(0, 15), "HTTP/1.0 200 OK");
    EXPECT_TRUE(client.peer_closed());
}

// The three cases are bytes that are no request, a header line of over 2000 bytes against a limit
// of 1024, and 9 announced body bytes against a limit of 8. Each needs a client of its own because
// a refusal closes the connection.
TEST_F(HttpServerTest, MalformedAndOversizedRequestsAreRefused) {
    ServerOptions options;
    options.header_limit = 1024;
    options.body_limit = 8;
    start(hello_router().handler(), options);
    struct Case {
        std::string bytes;
        int status;
    } cases[] = {
        {"NOT A REQUEST\r\n\r\n", 400},
        {"GET /hello HTTP/1.1\r\nX: " + std::string(2000, 'a') + "\r\n\r\n", 431},
        {"POST /echo HTTP/1.1\r\nContent-Length: 9\r\n\r\n123456789", 413},
    };
    for (const auto& c : cases) {
        RawHttpClient client(port());
        client.send(c.bytes);
        auto answer = client.read_answer();
        ASSERT_TRUE(answer) << c.status;
        EXPECT_EQ(answer->status, c.status);
        EXPECT_TRUE(client.peer_closed());
    }
}

// An exception in a handler costs that one request: the same connection must carry the next one.
TEST_F(HttpServerTest, HandlerFailureAnswers500AndServerGoesOn) {
    start(hello_router().handler());
    RawHttpClient client(port());
    client.send_request("GET", "/throws");
    auto failed = client.read_answer();
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->status, 500);
    client.send_request("GET", "/hello");
    auto next = client.read_answer();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->status, 200);
}

TEST_F(HttpServerTest, StreamedBodyIsChunkedAndConnectionStaysUsable) {
    Router router = hello_router();
    router.add("/events", {Method::get}, [](const Request&, const PathParams&) -> asio::awaitable<Reply> {
        StreamReply reply;
        reply.head.result(Status::ok);
        reply.head.set(beast_http::field::content_type, "text/event-stream");
        // Two writes with a pause between them, so the body's length isn't known when the head
        // goes out and chunks have to mark its end.
        reply.body = [](StreamWriter& writer) -> asio::awaitable<void> {
            co_await writer.write(":\n\n");
            co_await sleep_for(20ms);
            co_await writer.write("data: one\n\n");
        };
        co_return reply;
    });
    start(router.handler());
    RawHttpClient client(port());
    client.send_request("GET", "/events");
    auto answer = client.read_answer();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    EXPECT_TRUE(answer->chunked);
    EXPECT_EQ(answer->header("Content-Type"), "text/event-stream");
    EXPECT_EQ(answer->body, ":\n\ndata: one\n\n");
    // This works only if the last chunk was sent: without it the client could not tell the end of
    // the stream from a pause in it.
    client.send_request("GET", "/hello");
    auto next = client.read_answer();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->body, "hello world");
}

TEST_F(HttpServerTest, PeerHangingUpCancelsTheStreamBody) {
    auto ended = std::make_shared<std::promise<bool>>();
    Router router;
    router.add("/events", {Method::get}, [ended](const Request&, const PathParams&) -> asio::awaitable<Reply> {
        StreamReply reply;
        reply.head.result(Status::ok);
        reply.body = [ended](StreamWriter& writer) -> asio::awaitable<void> {
            // The destructor reports the end of the coroutine however it ends, by an exception or
            // by its frame being destroyed. It is set up before the first write so that a failing
            // write is reported too.
            struct Flag {
                std::shared_ptr<std::promise<bool>> promise;
                ~Flag() { promise->set_value(true); }
            } on_exit{ended};
            co_await writer.write("data: first\n\n");
            co_await sleep_for(std::chrono::hours(1));  // only cancellation ends this
        };
        co_return reply;
    });
    start(router.handler());
    {
        // The client lives only in this block; its destruction is the hang-up under test. The
        // event has to be seen first, so that the body is known to be running when the peer goes.
        RawHttpClient client(port());
        client.send_request("GET", "/events");
        std::string seen;
        // The text may arrive split over several reads, so the search runs over what has been
        // gathered so far. The count of 50 bounds the loop if it never comes.
        for (int i = 0; i < 50 && seen.find("data: first") == std::string::npos; ++i) seen += client.read_some(100);
        EXPECT_NE(seen.find("data: first"), std::string::npos);
    }
    auto done = ended->get_future();
    // A bounded wait: if the cancellation never arrives, the test fails after five seconds and
    // doesn't sit out the hour.
    ASSERT_EQ(done.wait_for(5s), std::future_status::ready);
}

// The connection is idle after one answer. stop() must close it without waiting for the client and
// let serve() return without an error.
TEST_F(HttpServerTest, StopClosesOpenConnections) {
    start(hello_router().handler());
    RawHttpClient client(port());
    client.send_request("GET", "/hello");
    ASSERT_TRUE(client.read_answer());
    server_->stop();
    EXPECT_TRUE(client.peer_closed());
    EXPECT_EQ(served_.get(), "stopped");
    // served_ has given up its value above; with server_ null, TearDown() doesn't ask for it
    // again.
    server_.reset();
}

TEST_F(HttpServerTest, TheHeadDeadlineIsNotRestartedByEachByte) {
    ServerOptions options;
    options.head_deadline = 300ms;
    start(hello_router().handler(), options);
    // One byte every 50 ms: the whole head would take 3 s, ten times the deadline.
    const std::string head = "GET /hello HTTP/1.1\r\nHost: x\r\nX-Slow: " + std::string(20, 'a') + "\r\n\r\n";
    RawHttpClient client(port());
    std::size_t sent = 0;
    // An exception is an expected way out of this loop: sending fails once the server has closed.
    // The first send after the close can still succeed, so the test asks only that the head was
    // not sent whole, not at which byte the sending stopped.
    try {
        for (; sent < head.size(); ++sent) {
            client.send(head.substr(sent, 1));
            std::this_thread::sleep_for(50ms);
        }
    } catch (const std::runtime_error&) {
        // The server closed the connection under the sender.
    }
    EXPECT_LT(sent, head.size());
    EXPECT_TRUE(client.peer_closed());
}

// If the head deadline ran from the previous answer, the connection would be closed after 200 ms,
// before the second request is sent at 400 ms.
TEST_F(HttpServerTest, AKeptAliveConnectionWaitsTheIdleTimeForItsNextRequest) {
    ServerOptions options;
    options.head_deadline = 200ms;
    start(hello_router().handler(), options);
    RawHttpClient client(port());
    client.send_request("GET", "/hello");
    ASSERT_TRUE(client.read_answer());
    std::this_thread::sleep_for(400ms);  // longer than the head deadline, far below the idle time
    client.send_request("GET", "/hello");
    auto next = client.read_answer();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->body, "hello world");
}

TEST_F(HttpServerTest, ABodyThatStopsHalfWayIsCutAtTheBodyDeadline) {
    ServerOptions options;
    options.body_deadline = 300ms;
    start(hello_router().handler(), options);
    RawHttpClient client(port());
    client.send("POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 10\r\n\r\nabcde");
    // Five of ten bytes were sent, and the expected outcome is a close without an answer. The wait
    // of 3000 is ten times the deadline, so a server that closes late still shows up as a missing
    // answer; the close itself must then be visible without further waiting.
    EXPECT_FALSE(client.read_answer(false, 3000));
    EXPECT_TRUE(client.peer_closed(0));
}

TEST_F(HttpServerTest, TheHeadCheckDecidesBeforeAnyBodyIsRead) {
    auto handled = std::make_shared<std::atomic<int>>(0);
    Router router = hello_router();
    ServerOptions options;
    // A returned response refuses the request, and nullopt lets it go on. It runs on the head
    // alone, hence the expectation that the body is still empty.
    options.head_check = [](const Request& request) -> std::optional<Response> {
        EXPECT_TRUE(request.body().empty());
        if (!first_header(request, "X-Deny")) return std::nullopt;
        return plain_text_response(Status::unauthorized, "no");
    };
    start(
        [router, handled](const Request& request) {
            // Counts the requests that get past the head check; the total is compared at the end.
            ++*handled;
            return router.dispatch(request);
        },
        options);

    // A refused request that announces a body: answered without it, then closed.
    RawHttpClient refused(port());
    // Two of a million announced bytes are sent. The rest would have to be read before another
    // request could be found on this connection, so the server answers and closes.
    refused.send("POST /echo HTTP/1.1\r\nHost: x\r\nX-Deny: 1\r\nContent-Length: 1000000\r\n\r\nab");
    auto answer = refused.read_answer();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 401);
    EXPECT_EQ(answer->body, "no");
    EXPECT_EQ(answer->header("Connection"), "close");
    EXPECT_TRUE(refused.peer_closed());

    // Without a body the connection stays usable.
    RawHttpClient kept(port());
    // A refused GET has no body bytes to skip, so the next request begins right after it and the
    // connection can be kept.
    kept.send_request("GET", "/hello", "X-Deny: 1\r\n");
    auto first = kept.read_answer();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->status, 401);
    kept.send("POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\n\r\nabc");
    auto second = kept.read_answer();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->body, "abc");
    // The echoed "abc" is the one request that got through; the two refused ones never reached the
    // handler.
    EXPECT_EQ(handled->load(), 1);
}

// The end of a request body can be found from its transfer codings only when chunked is the last
// of them. Otherwise the server can't tell where the next request begins and must refuse and
// close.
TEST_F(HttpServerTest, TransferCodingsWhoseFinalCodingIsNotChunkedAreRefusedAndTheConnectionClosed) {
    auto handled = std::make_shared<std::atomic<int>>(0);
    Router router = hello_router();
    start([router, handled](const Request& request) {
        ++*handled;
        return router.dispatch(request);
    });
    // The body is itself a request: run as one, it would be answered too.
    const std::string smuggled = "GET /hello HTTP/1.1\r\nHost: x\r\n\r\n";
    const std::string chunked_smuggled = fmt_hex(smuggled.size()) + "\r\n" + smuggled + "\r\n0\r\n\r\n";
    // Repeated header lines count as one list, so chunked followed by a gzip line ends in gzip and
    // gets 400. Names ignore case, so "gzip, CHUNKED" ends in chunked and gets 200. A lone comma
    // names no coding at all.
    const struct {
        std::string codings;  // header lines
        int status;
    } cases[] = {
        {"Transfer-Encoding: gzip\r\n", 400},     {"Transfer-Encoding: chunked, identity\r\n", 400},
        {"Transfer-Encoding: identity\r\n", 400}, {"Transfer-Encoding: chunked\r\nTransfer-Encoding: gzip\r\n", 400},
        {"Transfer-Encoding: ,\r\n", 400},        {"Transfer-Encoding: gzip, CHUNKED\r\n", 200},
        {"Transfer-Encoding: chunked\r\n", 200},
    };
    int answered = 0;
    for (const auto& c : cases) {
        RawHttpClient client(port());
        client.send("POST /echo HTTP/1.1\r\nHost: x\r\n" + c.codings + "\r\n" + chunked_smuggled);
        auto answer = client.read_answer();
        ASSERT_TRUE(answer) << c.codings;
        EXPECT_EQ(answer->status, c.status) << c.codings;
        if (c.status == 400) {
            EXPECT_EQ(answer->header("Connection"), "close") << c.codings;
            EXPECT_TRUE(client.peer_closed()) << c.codings;
        } else {
            ++answered;
            // For the gzip case as well, just the chunks are undone: the bytes inside come back as
            // they were sent.
            EXPECT_EQ(answer->body, smuggled) << c.codings;  // the body, de-chunked, echoed
        }
    }
    // Two cases are answered with 200, so the handler must have run twice. A refused request
    // passed on, or an embedded GET run as a request, would raise the count.
    EXPECT_EQ(handled->load(), answered);
}

TEST_F(HttpServerTest, BeyondTheConnectionCapNewConnectionsAreClosedAtOnceAndLoggedOncePerBurst) {
    glowmere::log::ScopedCapture capture;
    ServerOptions options;
    options.max_connections = 3;
    options.stall_grace = std::chrono::hours(1);  // nobody gives way here
    options.idle_grace = std::chrono::hours(1);
    options.name = "Test server";
    options.log_target = "test";
    start(hello_router().handler(), options);
    // Held by pointer so that a single connection can be closed by resetting its entry.
    std::vector<std::unique_ptr<RawHttpClient>> held;
    for (int i = 0; i < 3; ++i) held.push_back(std::make_unique<RawHttpClient>(port()));
    // Each is in the table before the next connects: one answered request apiece.
    for (auto& client : held) {
        client->send_request("GET", "/hello");
        ASSERT_TRUE(client->read_answer());
    }
    // The cap is taken by three connections that can't be displaced for an hour, so these five get
    // a close and no answer.
    for (int i = 0; i < 5; ++i) {
        RawHttpClient refused(port());
        refused.send_request("GET", "/hello");
        EXPECT_FALSE(refused.read_answer());
        EXPECT_TRUE(refused.peer_closed(0));
    }
    int lines = 0;
    for (const auto& r : capture.sink().records()) {
        // An exact match, because the capture may hold other lines. The five refusals must add up
        // to one of these.
        if (r.message != "Test server connection limit reached (3 open): closing new connections") continue;
        EXPECT_EQ(r.target, "test");
        EXPECT_EQ(r.level, glowmere::log::Level::Warn);
        ++lines;
    }
    EXPECT_EQ(lines, 1);
    // The connections held go on being served; one that ends makes room.
    held[0]->send_request("GET", "/hello");
    ASSERT_TRUE(held[0]->read_answer());
    held[0].reset();
    bool served = false;
    // The server learns of the closed connection a moment after reset(), so an early attempt may
    // still be refused. Up to 50 tries with 20 ms between them allow it about a second.
    for (int attempt = 0; attempt < 50 && !served; ++attempt) {
        RawHttpClient next(port());
        next.send_request("GET", "/hello");
        served = next.read_answer().has_value();
        if (!served) std::this_thread::sleep_for(20ms);
    }
    EXPECT_TRUE(served);
}

TEST_F(HttpServerTest, WhenFullTheConnectionThatWaitedLongestForItsRequestGivesWay) {
    glowmere::log::ScopedCapture capture;
    ServerOptions options;
    options.max_connections = 2;
    options.stall_grace = 100ms;
    options.name = "Test server";
    start(hello_router().handler(), options);
    RawHttpClient silent(port());  // sends nothing
    // Sets the two waiting times apart: when the fresh client connects, the silent one has waited
    // about 350 ms and the trickling one about 300 ms, both beyond the grace of 100 ms.
    std::this_thread::sleep_for(50ms);
    RawHttpClient trickling(port());
    // An unfinished request head still counts as waiting for a request; bytes received don't earn
    // the connection its place.
    trickling.send("GET /hel");
    std::this_thread::sleep_for(300ms);
    // Both have waited past the grace; the silent one longest.
    RawHttpClient fresh(port());
    fresh.send_request("GET", "/hello");
    auto answer = fresh.read_answer();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->body, "hello world");
    EXPECT_TRUE(silent.peer_closed());
    // One place was needed, so one connection goes. This one stays open although its own grace is
    // over.
    EXPECT_FALSE(trickling.peer_closed(100));
    EXPECT_TRUE(capture.sink().contains(
        "Test server connection limit reached (2 open): closing connections that wait longest for a request"));
}

TEST_F(HttpServerTest, WhenFullAConnectionThatHadItsShareRetiresAfterItsAnswer) {
    glowmere::log::ScopedCapture capture;
    ServerOptions options;
    options.max_connections = 2;
    options.stall_grace = std::chrono::hours(1);
    options.idle_grace = std::chrono::hours(1);      // nobody gives way for waiting
    options.retire_rule = RetireRule{1000, 3, 0.0};  // a share: 3 requests
    options.name = "Test server";
    start(hello_router().handler(), options);
    const auto ask = [](RawHttpClient& client, const char* target) {
        client.send_request("GET", target);
        return client.read_answer();
    };

    // Idle when the newcomer comes: closed at once; the one below its share stays.
    auto served = std::make_unique<RawHttpClient>(port());
    // Three requests complete the share, while `light` below has one. The newcomer therefore
    // displaces this connection although it is the older one.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(ask(*served, "/hello"));
    RawHttpClient light(port());
    ASSERT_TRUE(ask(light, "/hello"));
    RawHttpClient newcomer(port());
    auto first = ask(newcomer, "/hello");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->body, "hello world");
    EXPECT_TRUE(served->peer_closed());
    ASSERT_TRUE(ask(light, "/hello"));
    EXPECT_TRUE(capture.sink().contains(
        "Test server connection limit reached (2 open): closing the connections served most after their answer"));

    // Busy when the next newcomer comes: its answer arrives, saying it closes.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(ask(newcomer, "/hello"));
    newcomer.send_request("GET", "/slow");
    std::this_thread::sleep_for(100ms);  // the request is under way
    RawHttpClient second(port());
    auto answered = ask(second, "/hello");
    ASSERT_TRUE(answered);
    // Retirement lets the running answer finish. Its head carries "Connection: close", so the
    // client knows not to send another request here.
    auto late = newcomer.read_answer();
    ASSERT_TRUE(late);
    EXPECT_EQ(late->body, "{\"slow\":true}");
    EXPECT_EQ(late->header("Connection"), "close");
    EXPECT_TRUE(newcomer.peer_closed());
    // Shows that `light` outlived both arrivals. This is its third request, sent when no further
    // newcomer is to come.
    ASSERT_TRUE(ask(light, "/hello"));
}

// Polls `condition` until it holds or `limit` passes: waits for a state of
// the server that a client cannot see directly.
template <class Condition>
bool eventually(Condition condition, std::chrono::milliseconds limit = 5s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    // The condition is tested before the clock, so one that already holds succeeds whatever the
    // limit. It runs on the test thread while the server works, so it must read state that can be
    // read from there.
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

TEST_F(HttpServerTest, WhenFullOnlyARequestInProgressHoldsItsPlace) {
    glowmere::log::ScopedCapture capture;
    Router router = hello_router();
    router.add("/held", {Method::get}, [](const Request&, const PathParams&) -> asio::awaitable<Reply> {
        co_await sleep_for(1500ms);
        co_return make_response(Status::ok, "held");
    });
    ServerOptions options;
    options.max_connections = 2;
    options.body_stall = 200ms;
    options.retire_rule = RetireRule{};  // nobody retires here
    options.name = "Test server";
    start(router.handler(), options);
    const auto ask = [](RawHttpClient& client, const char* target) {
        client.send_request("GET", target);
        return client.read_answer();
    };

    // Kept open after an answer: the one idle longest gives way at once, however briefly it waited.
    RawHttpClient older(port()), newer(port());
    ASSERT_TRUE(ask(older, "/hello"));
    ASSERT_TRUE(ask(newer, "/hello"));
    RawHttpClient first(port());
    auto answer = ask(first, "/hello");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->body, "hello world");
    EXPECT_TRUE(older.peer_closed());
    ASSERT_TRUE(ask(newer, "/hello"));
    EXPECT_TRUE(capture.sink().contains(
        "Test server connection limit reached (2 open): closing connections that wait longest for a request"));

    // A request in progress keeps its place; a body that stopped coming does not.
    newer.send_request("GET", "/held");
    // Four of ten body bytes, then nothing: after 200 ms this counts as a stalled body, while
    // `newer` is waiting for its handler.
    first.send("POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 10\r\n\r\nhalf");
    std::this_thread::sleep_for(300ms);  // longer than the body's stall
    RawHttpClient second(port());
    answer = ask(second, "/hello");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->body, "hello world");
    EXPECT_TRUE(first.peer_closed());
    // Its answer read, the second is between requests a moment later.
    bool served = false;
    // The second connection may not yet count as idle right after its answer was read, so an early
    // attempt can find no place to take.
    for (int attempt = 0; attempt < 50 && !served; ++attempt) {
        RawHttpClient third(port());
        served = ask(third, "/hello").has_value();
        if (!served) std::this_thread::sleep_for(5ms);
    }
    EXPECT_TRUE(served);
    EXPECT_TRUE(second.peer_closed());
    // /held takes 1500 ms, longer than the steps since its request are meant to take, so both
    // arrivals met it in progress. Its complete answer shows that neither displaced it.
    auto held = newer.read_answer();
    ASSERT_TRUE(held);
    EXPECT_EQ(held->body, "held");
}

TEST_F(HttpServerTest, ARetirementWhileALargeAnswerIsWrittenEndsTheConnectionAfterItAndStaysCountedTillThen) {
    glowmere::log::ScopedCapture capture;
    // 16 MiB, far more than the sockets take in while the client isn't reading, so the server's
    // write stays pending until the test reads.
    const std::string large(16 * 1024 * 1024, 'x');
    auto writing = std::make_shared<std::atomic<int>>(0);
    Router router = hello_router();
    router.add("/large", {Method::get}, [large, writing](const Request&, const PathParams&) -> asio::awaitable<Reply> {
        ++*writing;
        co_return make_response(Status::ok, large);
    });
    ServerOptions options;
    options.max_connections = 2;
    options.stall_grace = std::chrono::hours(1);  // nobody gives way for waiting
    options.idle_grace = std::chrono::hours(1);
    options.retire_rule = RetireRule{1000, 1, 0.0};  // a share: one request
    options.place_wait = 60s;                        // the newcomer waits as long as the answer takes
    options.full_burst_quiet = 0ms;                  // every retirement is logged
    options.name = "Test server";
    start(router.handler(), options);
    const std::string retired =
        "Test server connection limit reached (2 open): closing the connections served most after their answer";

    // Beside a connection that sent nothing yet, one whose large answer waits for its reader.
    RawHttpClient silent(port());
    RawHttpClient reader(port(), 4096);
    reader.send_request("GET", "/large");
    // The newcomer must not connect before the handler has been entered; otherwise the large
    // request might not yet count towards the share.
    ASSERT_TRUE(eventually([&] { return writing->load() == 1; }));
    RawHttpClient newcomer(port());
    newcomer.send_request("GET", "/hello");
    // The log line is the sign that the retirement was decided, as the client can't see it while
    // the answer is still being written. `silent` is passed over: it has served nothing and its
    // grace is an hour.
    ASSERT_TRUE(eventually([&] { return capture.sink().count(retired) == 1; }));
    // Retired, not yet closed: still one of the two open, and the newcomer waits.
    EXPECT_EQ(server_->open_connections(), 2u);
    EXPECT_FALSE(newcomer.read_answer(false, 200));
    EXPECT_EQ(server_->open_connections(), 2u);

    // The whole answer arrives; then the connection closes and the newcomer is let in.
    auto answer = reader.read_answer();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->body.size(), large.size());
    EXPECT_TRUE(reader.peer_closed());
    auto hello = newcomer.read_answer();
    ASSERT_TRUE(hello);
    EXPECT_EQ(hello->body, "hello world");
    // Now `silent` and the newcomer: the reader's place passed on when its connection closed.
    EXPECT_EQ(server_->open_connections(), 2u);

    // Retired while writing again: stop() closes it with the rest.
    RawHttpClient second_reader(port(), 4096);  // the idle newcomer retires at once for it
    second_reader.send_request("GET", "/large");
    ASSERT_TRUE(eventually([&] { return writing->load() == 2; }));
    RawHttpClient last(port());
    last.send_request("GET", "/hello");
    // The third retirement: the first was `reader`, the second the idle newcomer that made room
    // for `second_reader`, and this one is `second_reader` itself.
    ASSERT_TRUE(eventually([&] { return capture.sink().count(retired) == 3; }));
    EXPECT_EQ(server_->open_connections(), 2u);
    server_->stop();
    std::string seen;
    // Takes what was already on its way when the server stopped; an empty piece means that nothing
    // more comes.
    while (true) {
        const std::string piece = second_reader.read_some(2000);
        if (piece.empty()) break;
        seen += piece;
    }
    EXPECT_TRUE(second_reader.peer_closed(0));
    // `seen` includes the answer's head as well, so a total below the body's size proves that the
    // answer was cut short.
    EXPECT_LT(seen.size(), large.size());
    EXPECT_TRUE(silent.peer_closed());
    // It was still waiting for a place when the server stopped, so it gets no answer.
    EXPECT_FALSE(last.read_answer(false, 200));
}

TEST_F(HttpServerTest, ARetiredEventStreamEndsAtItsNextWrite) {
    auto ended = std::make_shared<std::atomic<bool>>(false);
    Router router = hello_router();
    router.add("/events", {Method::get}, [ended](const Request&, const PathParams&) -> asio::awaitable<Reply> {
        StreamReply reply;
        reply.head.result(Status::ok);
        // write() yields false once the connection is to end, and the loop then finishes normally.
        // The flag is set after the loop, not by a destructor, so a coroutine ended by
        // cancellation would leave it false.
        reply.body = [ended](StreamWriter& writer) -> asio::awaitable<void> {
            while (co_await writer.write(":\n\n")) co_await sleep_for(50ms);
            *ended = true;
        };
        co_return reply;
    });
    ServerOptions options;
    // The stream holds the only place, and its single request is a full share, so the newcomer can
    // be served only once the stream ends.
    options.max_connections = 1;
    options.retire_rule = RetireRule{1000, 1, 0.0};
    start(router.handler(), options);
    RawHttpClient stream(port());
    stream.send_request("GET", "/events");
    std::string seen;
    for (int i = 0; i < 50 && seen.find(":\n\n") == std::string::npos; ++i) seen += stream.read_some(100);
    EXPECT_NE(seen.find(":\n\n"), std::string::npos);
    RawHttpClient newcomer(port());
    newcomer.send_request("GET", "/hello");
    auto answer = newcomer.read_answer();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->body, "hello world");
    EXPECT_TRUE(stream.peer_closed());
    // The coroutine may set its flag a moment after the client sees the connection close, hence
    // the polling.
    EXPECT_TRUE(eventually([&] { return ended->load(); }));
}

TEST_F(HttpServerTest, LargeBodiesShareTheServersBudgetAndOneThatDoesNotFitWaitsForRoom) {
    glowmere::log::ScopedCapture capture;
    Router router = hello_router();
    // Holds its body (and its room) while it is answered.
    router.add("/hold", {Method::post}, [](const Request& request, const PathParams&) -> asio::awaitable<Reply> {
        // Longer than the body deadline of one second, so a body waiting for this one's room runs
        // out of time first.
        co_await sleep_for(1500ms);
        co_return make_response(Status::ok, request.body());
    });
    ServerOptions options;
    options.small_body = 1000;
    options.large_body_budget = 3000;
    options.body_deadline = 1s;
    options.name = "Test server";
    start(router.handler(), options);
    // Sends the head alone, so that a test can announce a body and hold back its bytes.
    const auto post_head = [](RawHttpClient& client, const char* target, std::size_t length) {
        client.send(std::string("POST ") + target +
                    " HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n");
    };
    const auto post = [&](RawHttpClient& client, const std::string& body) {
        post_head(client, "/echo", body.size());
        client.send(body);
        return client.read_answer();
    };

    // 2,500 bytes announced and under way hold 2,500 of the 3,000.
    RawHttpClient holding(port());
    post_head(holding, "/echo", 2500);
    holding.send(std::string(100, 'a'));
    // Room is taken for the announced length, not for the 100 bytes received. Without this wait
    // the next request could claim its room first.
    ASSERT_TRUE(eventually([&] { return server_->body_budget().in_use() == 2500; }));
    // A larger body than fits waits, read or not; a small one always has room, and so has one that fits.
    RawHttpClient waiting(port());
    // One byte above small_body, so this body counts against the budget; it needs 1001 where 500
    // are left.
    post_head(waiting, "/echo", 1001);
    waiting.send(std::string(1001, 'b'));
    EXPECT_FALSE(waiting.read_answer(false, 100));
    EXPECT_TRUE(capture.sink().contains(
        "Test server request bodies at their memory limit (3000 bytes): larger ones wait for room"));
    RawHttpClient small(port());
    // 1000 bytes are more than the 500 left, yet they are echoed: a body up to small_body doesn't
    // draw on the budget.
    auto echoed = post(small, std::string(1000, 'c'));
    ASSERT_TRUE(echoed);
    EXPECT_EQ(echoed->body, std::string(1000, 'c'));
    RawHttpClient fits(port());
    echoed = post(fits, std::string(500, 'd'));
    ASSERT_TRUE(echoed);
    EXPECT_EQ(echoed->status, 200);

    // Once answered, a body gives its room back: the waiting one goes on.
    holding.send(std::string(2400, 'a'));
    echoed = holding.read_answer();
    ASSERT_TRUE(echoed);
    EXPECT_EQ(echoed->body, std::string(2500, 'a'));
    echoed = waiting.read_answer();
    ASSERT_TRUE(echoed);
    EXPECT_EQ(echoed->body, std::string(1001, 'b'));

    // Room held past a body's deadline: 503, and its connection closes.
    RawHttpClient held(port());
    post_head(held, "/hold", 2500);
    held.send(std::string(2500, 'e'));
    ASSERT_TRUE(eventually([&] { return server_->body_budget().in_use() == 2500; }));
    RawHttpClient late(port());
    // Again 500 are free and 1001 needed, and /hold doesn't let go in time. This request was sent
    // whole, so it gets a 503 with a hint to retry and not a bare close.
    auto refused = post(late, std::string(1001, 'f'));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 503);
    EXPECT_EQ(refused->body, "Service Unavailable: too many large request bodies at once; try again shortly");
    EXPECT_EQ(refused->header("Connection"), "close");
    EXPECT_EQ(refused->header("Retry-After"), "1");
    EXPECT_TRUE(late.peer_closed());

    // A chunked body takes its room as it grows; past the whole budget it never fits.
    RawHttpClient chunked(port());
    chunked.send("POST /echo HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n");
    // Five chunks of 900 make 4500 bytes, above the whole budget of 3000. The outcome therefore
    // doesn't depend on whether /hold has given its room back by now.
    for (int i = 0; i < 5; ++i) chunked.send(fmt_hex(900) + "\r\n" + std::string(900, 'g') + "\r\n");
    chunked.send("0\r\n\r\n");
    auto grown = chunked.read_answer();
    ASSERT_TRUE(grown);
    EXPECT_EQ(grown->status, 503);
}

// 1000 gives 250 and 256 gives 64, while 4096 would give 1024 and is cut to 256. At the low end 20
// would give 5, but 8 is expected, so very small limits get more than a quarter.
TEST(HttpConnectionCap, AQuarterOfTheOpenFileLimitAtMost256) {
    const struct {
        std::size_t open_files;
        std::size_t cap;
    } cases[] = {{1024, 256}, {4096, 256}, {1u << 20, 256}, {1000, 250}, {256, 64}, {20, 8}};
    for (const auto& c : cases) EXPECT_EQ(connection_cap(c.open_files), c.cap) << c.open_files;
}

TEST(HttpServerBind, TakenPortGivesTheSystemText) {
    TaskPool pool(1);
    // `first` holds the server until the test ends, which keeps the port taken during the second
    // bind although serve() is never called.
    Bound first = bind_on(pool, "127.0.0.1:0", Router().handler());
    ASSERT_TRUE(first.server);
    const auto port = first.server->local_endpoint().port();
    Bound second = bind_on(pool, "127.0.0.1:" + std::to_string(port), Router().handler());
    EXPECT_FALSE(second.server);
    // This is the Linux wording for an address in use, passed on without any prefix.
    EXPECT_EQ(second.error, "Address already in use");
}

// An address without a port fails as a whole, while 99999 is found as a port and rejected because
// ports end at 65535.
TEST(HttpServerBind, AddressTextErrors) {
    TaskPool pool(1);
    EXPECT_EQ(bind_on(pool, "127.0.0.1", Router().handler()).error, "invalid socket address");
    EXPECT_EQ(bind_on(pool, "127.0.0.1:99999", Router().handler()).error, "invalid port value");
}

TEST(HttpServerBind, HostNameIsResolved) {
    TaskPool pool(1);
    Bound bound = bind_on(pool, "localhost:0", Router().handler());
    ASSERT_TRUE(bound.server) << bound.error;
    EXPECT_TRUE(bound.server->local_endpoint().address().is_loopback());
}
