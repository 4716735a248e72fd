/*
 * Runs a server behind a Serving handle on real loopback connections and checks what is left once
 * the handle is stopped. The helper binds a one-route server on the pool and blocks for the
 * result. Each test then hands that server to Serving::start and talks to its port with a raw
 * client.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>

#include "platform/http/router.hpp"
#include "platform/http/server.hpp"
#include "platform/http/serving.hpp"
#include "platform/task_pool.hpp"
#include "support/http_client.hpp"

using namespace glowmere::platform;
using namespace glowmere::platform::http;
using glowmere::testing::RawHttpClient;
namespace asio = boost::asio;

namespace {

std::shared_ptr<Server> bind_loopback(TaskPool& pool) {
    Router router;
    router.add("/hello", {Method::get}, [](const Request&, const PathParams&) -> asio::awaitable<Reply> {
        co_return make_response(Status::ok, "hello", kPlainTextUtf8);
    });
    auto ex = pool.executor();
    // The handler comes in as a parameter, so it lives in the coroutine frame. The captured
    // executor stays valid because this lambda outlives the blocking get() below.
    auto binding = [ex](Handler handler) -> asio::awaitable<std::shared_ptr<Server>> {
        auto bind = Server::bind(ex, "127.0.0.1:0", std::move(handler));
        auto bound = co_await std::move(bind);
        // A failed bind becomes a null pointer, which the tests assert on before using the server.
        co_return bound ? *bound : nullptr;
    };
    return asio::co_spawn(ex, binding(router.handler()), asio::use_future).get();
}

}  // namespace

TEST(HttpServing, ServesOnThePoolUntilStoppedAndThenTakesNoConnection) {
    TaskPool pool(2);
    auto server = bind_loopback(pool);
    ASSERT_TRUE(server);
    // Port 0 lets the system pick a free port, so the real one is read back.
    const auto port = server->local_endpoint().port();

    Serving serving = Serving::start(pool.executor(), server, "Test server", "test");
    EXPECT_EQ(serving.port(), port);

    RawHttpClient kept(port);
    kept.send_request("GET", "/hello");
    auto answer = kept.read_answer();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->body, "hello");

    serving.stop();
    // The open connection is closed and the listener is gone.
    EXPECT_FALSE(kept.read_answer());
    EXPECT_THROW(RawHttpClient{port}, std::runtime_error);
}

TEST(HttpServing, StoppingTwiceIsHarmless) {
    TaskPool pool(1);
    auto server = bind_loopback(pool);
    ASSERT_TRUE(server);
    Serving serving = Serving::start(pool.executor(), server, "Test server", "test");
    serving.stop();
    serving.stop();
    EXPECT_THROW(RawHttpClient{server->local_endpoint().port()}, std::runtime_error);
}
