/*
 * Drives the HTTP server over real loopback sockets and compares the answers, often byte for byte.
 * The fixture binds a handler to a free port, runs serve() as a coroutine on its two-thread pool
 * and keeps the outcome as a future. The test thread plays the client with blocking reads, so it
 * must not be a pool thread. On teardown the server is stopped and the future must yield
 * "stopped". The bind tests at the end skip the fixture and look at the server or error text that
 * binding gives.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/use_future.hpp>

#include "platform/http/router.hpp"
#include "platform/http/server.hpp"
#include "platform/task_pool.hpp"
#include "support/http_client.hpp"

using namespace glowmere::platform;
using namespace glowmere::platform::http;
using glowmere::testing::RawHttpClient;
namespace asio = boost::asio;
using namespace std::chrono_literals;

namespace {

// Suspends the calling coroutine without blocking its thread. The timer lives in this coroutine's
// frame, so it lasts as long as the wait. When the wait is cancelled, use_awaitable turns the
// error into an exception, which also unwinds the caller.
asio::awaitable<void> sleep_for(std::chrono::milliseconds duration) {
    asio::steady_timer timer(co_await asio::this_coro::executor, duration);
    co_await timer.async_wait(asio::use_awaitable);
}

// Binds `address` on the pool; the error text, or the server (serving).
struct Bound {
    std::shared_ptr<Server> server;
    std::string error;
};

// Blocks the calling thread until the bind coroutine has finished, so it must be called from
// outside the pool: on a one-thread pool it would otherwise wait for itself. The lambda may use
// its captures after the co_await because it stays in scope until get() returns.
Bound bind_on(TaskPool& pool, std::string address, Handler handler, ServerOptions options = {}) {
    auto ex = pool.executor();
    auto binding = [ex, address, handler, options]() -> asio::awaitable<Bound> {
        auto result = co_await Server::bind(ex, address, handler, options);
        if (!result) co_return Bound{nullptr, result.error()};
        co_return Bound{*result, {}};
    };
    return asio::co_spawn(ex, binding(), asio::use_future).get();
}

class HttpServerTest : public ::testing::Test {
protected:
    // A failed ASSERT_TRUE returns from this helper alone and leaves server_ null, a state
    // TearDown has to cope with.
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
        // The future completes when serve() returns, which takes a stop() or an error, so start()
        // does not wait for it.
        served_ = asio::co_spawn(pool_.executor(), serving(server_), asio::use_future);
    }
    // Stops the server before the members go away, then waits for serve() to return. A future's
    // value can be taken once, so a test that calls served_.get() itself must reset server_ to
    // skip this step.
    void TearDown() override {
        if (server_) {
            server_->stop();
            EXPECT_EQ(served_.get(), "stopped");
        }
    }
    std::uint16_t port() const { return server_->local_endpoint().port(); }

    // Declared first and so destroyed last, after the server that runs on its executor.
    TaskPool pool_{2};
    std::shared_ptr<Server> server_;
    std::future<std::string> served_;
};

// Routes shared by the tests. Callers take handler() from a temporary router, so the handler must
// keep working after the router is gone.
Router hello_router() {
    Router router;
    router.add("/hello", {Method::get}, [](const Request&, const PathParams&) -> asio::awaitable<Reply> {
        co_return make_response(Status::ok, "hello world", kPlainTextUtf8);
    });
    router.add("/later", {Method::get}, [](const Request&, const PathParams&) -> asio::awaitable<Reply> {
        co_await sleep_for(50ms);  // answers after a wait that holds no thread
        co_return json_response(Status::ok, "{\"late\":true}");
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
        // Never reached, but the co_return makes this lambda a coroutine. Without it the exception
        // would leave the plain call instead of surfacing when the reply is awaited.
        co_return make_response(Status::ok, {});
    });
    return router;
}

}  // namespace

TEST_F(HttpServerTest, AnswersRequestsOnOneKeptAliveConnection) {
    start(hello_router().handler());
    RawHttpClient client(port());
    client.send_request("GET", "/hello");
    auto first = client.read_answer();
    ASSERT_TRUE(first);
    // The whole head is compared, so an added or reordered header fails here. The length 11 is
    // "hello world": 5 + 1 + 5 bytes.
    EXPECT_EQ(first->head,
              "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: 11");
    EXPECT_EQ(first->body, "hello world");

    // Sent on the same socket, so an answer proves that the server kept the connection open after
    // the first one.
    client.send_request("GET", "/later");
    auto second = client.read_answer();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->status, 200);
    EXPECT_EQ(second->body, "{\"late\":true}");
    EXPECT_EQ(second->header("Content-Type"), "application/json");
}

TEST_F(HttpServerTest, PipelinedRequestsAreAnsweredInOrder) {
    start(hello_router().handler());
    RawHttpClient client(port());
    // All three requests go out in one write. The first needs 50 ms while the other two could be
    // answered at once, so a server that replied as handlers finished would send "abc" first.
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
    EXPECT_EQ(c->head, "HTTP/1.1 404 Not Found\r\nContent-Length: 0");
}

TEST_F(HttpServerTest, HeadSendsTheGetHeaderWithoutBody) {
    start(hello_router().handler());
    RawHttpClient client(port());
    client.send_request("HEAD", "/hello");
    // The flag tells the client that no body follows. The head still announces 11 bytes, and a
    // client waiting for them would hang.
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

TEST_F(HttpServerTest, MethodNotAllowedCarriesAllow) {
    start(hello_router().handler());
    RawHttpClient client(port());
    client.send_request("PUT", "/hello");
    auto answer = client.read_answer();
    ASSERT_TRUE(answer);
    // The route was added for GET alone; HEAD appears in Allow because the router answers it
    // through GET.
    EXPECT_EQ(answer->head, "HTTP/1.1 405 Method Not Allowed\r\nAllow: GET, HEAD\r\nContent-Length: 0");
}

TEST_F(HttpServerTest, HeaderBytesReachTheHandlerUnchanged) {
    start(hello_router().handler());
    RawHttpClient client(port());
    // The value holds a double blank, two non-ASCII bytes and a trailing blank, details that a
    // normalising parser would change.
    client.send_request("GET", "/header", "Authorization: Bearer  tok\xC3\xA4 \r\n");
    auto answer = client.read_answer();
    ASSERT_TRUE(answer);
    // Blanks after the colon are dropped; everything after them stays as sent.
    EXPECT_EQ(answer->body, "Bearer  tok\xC3\xA4 ");
}

TEST_F(HttpServerTest, Http10ConnectionClosesAfterTheAnswer) {
    start(hello_router().handler());
    RawHttpClient client(port());
    client.send("GET /hello HTTP/1.0\r\n\r\n");
    auto answer = client.read_answer();
    ASSERT_TRUE(answer);
    // Compares just the status line, 15 characters long, to see that the version of the request is
    // repeated.
    EXPECT_EQ(answer->head.substr(0, 15), "HTTP/1.0 200 OK");
    EXPECT_TRUE(client.peer_closed());
}

TEST_F(HttpServerTest, MalformedAndOversizedRequestsAreRefused) {
    ServerOptions options;
    // Both limits are set small enough for short inputs to cross them: the 2000-byte header passes
    // 1024, and the declared length of 9 is one more than the 8 allowed.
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
        // A new connection per case, since the server closes it after refusing a request.
        RawHttpClient client(port());
        client.send(c.bytes);
        auto answer = client.read_answer();
        ASSERT_TRUE(answer) << c.status;
        EXPECT_EQ(answer->status, c.status);
        EXPECT_TRUE(client.peer_closed());
    }
}

TEST_F(HttpServerTest, HandlerFailureAnswers500AndServerGoesOn) {
    start(hello_router().handler());
    RawHttpClient client(port());
    client.send_request("GET", "/throws");
    auto failed = client.read_answer();
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->status, 500);
    // The same connection is used again: a throwing handler costs its own request a 500 and
    // nothing more.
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
        // The body coroutine runs after the handler has returned the head, so it must not refer to
        // the handler's locals. This one captures nothing.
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
    // The client has already removed the chunk framing, so the two writes appear joined.
    EXPECT_EQ(answer->body, ":\n\ndata: one\n\n");
    // Works only if the streamed body was properly ended; otherwise these bytes would be read as
    // part of it.
    client.send_request("GET", "/hello");
    auto next = client.read_answer();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->body, "hello world");
}

TEST_F(HttpServerTest, PeerHangingUpCancelsTheStreamBody) {
    // Shared between the handler, the body and the flag inside it, because the coroutine may end
    // on a pool thread at a moment the test does not control.
    auto ended = std::make_shared<std::promise<bool>>();
    Router router;
    router.add("/events", {Method::get}, [ended](const Request&, const PathParams&) -> asio::awaitable<Reply> {
        StreamReply reply;
        reply.head.result(Status::ok);
        reply.body = [ended](StreamWriter& writer) -> asio::awaitable<void> {
            // The destructor reports the end of the body however it comes, including unwinding by
            // cancellation. A promise can be set once, so this route may serve a single request in
            // the test.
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
        RawHttpClient client(port());
        client.send_request("GET", "/events");
        std::string seen;
        // The stream has no end to wait for, so raw pieces are gathered until the first event
        // shows up, with at most 50 reads.
        for (int i = 0; i < 50 && seen.find("data: first") == std::string::npos; ++i) seen += client.read_some(100);
        EXPECT_NE(seen.find("data: first"), std::string::npos);
    }
    auto done = ended->get_future();
    // Five seconds is far below the one-hour sleep, so a ready future means the body was cancelled
    // and did not run out.
    ASSERT_EQ(done.wait_for(5s), std::future_status::ready);
}

TEST_F(HttpServerTest, StopClosesOpenConnections) {
    start(hello_router().handler());
    RawHttpClient client(port());
    client.send_request("GET", "/hello");
    ASSERT_TRUE(client.read_answer());
    server_->stop();
    EXPECT_TRUE(client.peer_closed());
    EXPECT_EQ(served_.get(), "stopped");
    // The future has been used up, and the null pointer keeps TearDown from reading it again.
    server_.reset();
}

TEST(HttpServerBind, TakenPortGivesTheSystemText) {
    TaskPool pool(1);
    Bound first = bind_on(pool, "127.0.0.1:0", Router().handler());
    ASSERT_TRUE(first.server);
    const auto port = first.server->local_endpoint().port();
    // The first server is still held by `first`, so its listener keeps the port taken.
    Bound second = bind_on(pool, "127.0.0.1:" + std::to_string(port), Router().handler());
    EXPECT_FALSE(second.server);
    EXPECT_EQ(second.error, "Address already in use");
}

TEST(HttpServerBind, AddressTextErrors) {
    TaskPool pool(1);
    EXPECT_EQ(bind_on(pool, "127.0.0.1", Router().handler()).error, "invalid socket address");
    // 99999 is above 65535, the highest port number.
    EXPECT_EQ(bind_on(pool, "127.0.0.1:99999", Router().handler()).error, "invalid port value");
}

TEST(HttpServerBind, HostNameIsResolved) {
    TaskPool pool(1);
    Bound bound = bind_on(pool, "localhost:0", Router().handler());
    ASSERT_TRUE(bound.server) << bound.error;
    // The name may resolve to an IPv4 or IPv6 address, so the check is for loopback and not for a
    // fixed address.
    EXPECT_TRUE(bound.server->local_endpoint().address().is_loopback());
}
