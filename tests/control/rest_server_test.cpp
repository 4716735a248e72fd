/*
 * Runs the REST server on a loopback socket and checks its log lines, one answered request, its
 * stop and a failed bind. A helper starts the server on a task pool and blocks until the start is
 * over, giving an empty pointer when the port can't be had. The last test needs no server: it asks
 * a plain function whether an address and token setting deserve a warning.
 */
#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>

#include "control/rest_server.hpp"
#include "platform/http/router.hpp"
#include "platform/task_pool.hpp"
#include "support/http_client.hpp"
#include "support/log_capture.hpp"
#include "util/log.hpp"

using namespace glowmere;
namespace asio = boost::asio;

namespace {

// Port 0 lets the system choose a free port, which server->port() then reports. The wait at the
// end blocks the calling thread, so call this from outside the pool, whose threads must be free to
// run the start.
std::shared_ptr<control::RestServer> start_on(platform::TaskPool& pool, std::uint16_t port) {
    platform::http::Router router;
    router.add("/api/ping", {platform::http::Method::get},
               [](const platform::http::Request&,
                  const platform::http::PathParams&) -> asio::awaitable<platform::http::Reply> {
                   co_return platform::http::json_response(platform::http::Status::ok, "{}");
               });
    return asio::co_spawn(pool.executor(),
                          control::RestServer::start(pool.executor(), router.handler(),
                                                     project::new_shared_control_config({}), "127.0.0.1", port),
                          asio::use_future)
        .get();
}

}  // namespace

TEST(RestServer, LogsItsStartServesAndStops) {
    // Installed before the start, or the start line would be missed.
    log::ScopedCapture capture;
    platform::TaskPool pool(2);
    auto server = start_on(pool, 0);
    ASSERT_TRUE(server);
    ASSERT_EQ(capture.sink().records().size(), 1u);
    EXPECT_EQ(capture.sink().records()[0].target, "rest");
    // The text carries the port that was asked for, 0, while the client below connects to the one
    // really bound.
    EXPECT_EQ(capture.sink().records()[0].message, "REST control API started on http://127.0.0.1:0/api");
    {
        glowmere::testing::RawHttpClient client(server->port());
        client.send_request("GET", "/api/ping");
        auto answer = client.read_answer();
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 200);
        // The client's connection is still open at this point. Seeing it closed shows that
        // stopping ends existing connections and not just the listener.
        server->stop();
        EXPECT_TRUE(client.peer_closed());
    }
}

TEST(RestServer, TakenPortLogsTheFailure) {
    platform::TaskPool pool(2);
    auto first = start_on(pool, 0);
    ASSERT_TRUE(first);
    // Set up after the first server has started, so the single record expected below belongs to
    // the second start. The first server must stay alive until then, since it holds the port.
    log::ScopedCapture capture;
    EXPECT_FALSE(start_on(pool, first->port()));
    ASSERT_EQ(capture.sink().records().size(), 1u);
    EXPECT_EQ(capture.sink().records()[0].level, log::Level::Error);
    EXPECT_EQ(capture.sink().records()[0].message, "REST control API failed to bind 127.0.0.1:" +
                                                       std::to_string(first->port()) + ": Address already in use");
    first->stop();
}

// The second argument says whether a token is set. A warning is due when the address is not
// loopback and no token is set; the wildcard addresses count as open, and the whole 127 block
// counts as loopback.
TEST(RestServer, WarnsWhenOpenToTheNetworkWithoutToken) {
    namespace ip = asio::ip;
    EXPECT_TRUE(control::open_to_network_without_token(ip::make_address("0.0.0.0"), false));
    EXPECT_TRUE(control::open_to_network_without_token(ip::make_address("192.168.1.20"), false));
    EXPECT_TRUE(control::open_to_network_without_token(ip::make_address("::"), false));
    EXPECT_FALSE(control::open_to_network_without_token(ip::make_address("0.0.0.0"), true));
    EXPECT_FALSE(control::open_to_network_without_token(ip::make_address("127.0.0.1"), false));
    EXPECT_FALSE(control::open_to_network_without_token(ip::make_address("127.9.9.9"), false));
    EXPECT_FALSE(control::open_to_network_without_token(ip::make_address("::1"), false));
}
