/*
 * Checks how the router picks a handler for a path and method and what it answers when there is
 * none. The tests share one route table whose handlers answer with a label and their path
 * parameters, so a response body shows which route ran and what it was given. Each request goes
 * through dispatch() on an io_context of its own, without a socket. A path that no pattern matches
 * gives 404 or goes to the fallback; a known path with the wrong method gives 405.
 */
#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include "platform/http/router.hpp"

using namespace glowmere::platform::http;
namespace asio = boost::asio;

namespace {

// The answer is the label, then a colon and the value for `id` or `rest` if the route has one:
// "cue" with id 7 gives "cue:7". The coroutine reads `text` from the lambda object, so the router
// holding the handler has to outlive the call, as it does in run().
RouteHandler answer_with(std::string text) {
    return [text](const Request&, const PathParams& params) -> asio::awaitable<Reply> {
        std::string body = text;
        if (auto id = params.find("id")) body += ":" + std::string(*id);
        if (auto rest = params.find("rest")) body += ":" + std::string(*rest);
        co_return make_response(Status::ok, body, kPlainTextUtf8);
    };
}

// /api/brightness is added twice with different methods, which must add up to one path with two
// handlers. /files/latest is added after /files/{id}, so that it can win only by being literal and
// not by coming first.
Router example_router() {
    Router router;
    router.add("/api/status", {Method::get}, answer_with("status"))
        .add("/api/cue/{id}/go", {Method::get, Method::post}, answer_with("cue"))
        .add("/api/brightness", {Method::get}, answer_with("get brightness"))
        .add("/api/brightness", {Method::post}, answer_with("set brightness"))
        .add("/", {Method::get}, answer_with("page"))
        .add("/mcp", {Method::get, Method::post, Method::delete_}, answer_with("mcp"))
        .add("/mcp/{*rest}", {Method::get, Method::post, Method::delete_}, answer_with("mcp rest"))
        .add("/files/{id}", {Method::get}, answer_with("file"))
        .add("/files/latest", {Method::get}, answer_with("latest"));
    return router;
}

// Runs one request to its end and gives back the response. A reply that holds anything other than
// a plain Response makes std::get throw, which fails the test.
Response run(const Router& router, Method method, std::string target) {
    Request request(method, target, 11);
    asio::io_context context;
    // co_spawn only queues the coroutine; context.run() carries it out and returns when nothing is
    // left to do. The future is therefore ready at get(), which also rethrows what the handler
    // threw. `request` is a local that dispatch may refer to until then.
    auto future = asio::co_spawn(context, router.dispatch(request), asio::use_future);
    context.run();
    Reply reply = future.get();
    return std::get<Response>(std::move(reply));
}

}  // namespace

// The query takes no part in matching: /api/brightness?value=1 finds the same path as without it.
// A HEAD request comes back with the GET body still in place, so whoever sends the response has to
// leave it out.
TEST(Router, MatchesPathsAndMethods) {
    const Router router = example_router();
    struct Case {
        Method method;
        std::string target;
        int status;
        std::string body;
    } cases[] = {
        {Method::get, "/api/status", 200, "status"},
        {Method::head, "/api/status", 200, "status"},  // HEAD runs the GET handler
        {Method::get, "/api/brightness", 200, "get brightness"},
        {Method::post, "/api/brightness?value=1", 200, "set brightness"},
        {Method::post, "/api/cue/7/go", 200, "cue:7"},
        {Method::get, "/api/cue/7/go", 200, "cue:7"},
        {Method::get, "/", 200, "page"},
        {Method::get, "/mcp", 200, "mcp"},
        {Method::get, "/mcp/", 404, ""},  // the rest must not be empty
        {Method::get, "/mcp/a/b", 200, "mcp rest:a/b"},
        {Method::get, "/files/latest", 200, "latest"},  // literal wins over a parameter
        {Method::get, "/files/other", 200, "file:other"},
        {Method::get, "/api/status/", 404, ""},
        {Method::get, "//api/status", 404, ""},
        {Method::get, "/api/%73tatus", 404, ""},  // matching sees the encoded path
        {Method::get, "/api/cue//go", 404, ""},   // a parameter is never empty
        {Method::get, "/nothing", 404, ""},
    };
    for (const auto& c : cases) {
        const Response response = run(router, c.method, c.target);
        EXPECT_EQ(response.result_int(), c.status) << c.target;
        EXPECT_EQ(response.body(), c.body) << c.target;
    }
}

// The pattern is matched against the encoded path, so a%2Fb fills the single place of {id} and
// becomes a/b only afterwards. Decoding first would give /api/cue/a/b/go, which no route matches.
TEST(Router, ParametersAreDecodedAfterMatching) {
    const Router router = example_router();
    struct Case {
        std::string target;
        std::string body;
    } cases[] = {
        {"/api/cue/a%2Fb/go", "cue:a/b"},  // an encoded slash stays inside the parameter
        {"/api/cue/%C3%A4/go", "cue:\xC3\xA4"}, {"/api/cue/a+b/go", "cue:a+b"},  // '+' is not a space in a path
        {"/api/cue/100%25/go", "cue:100%"},     {"/api/cue/%zz/go", "cue:%zz"},  // an incomplete escape stays as it is
    };
    for (const auto& c : cases) {
        const Response response = run(router, Method::post, c.target);
        EXPECT_EQ(response.result_int(), 200) << c.target;
        EXPECT_EQ(response.body(), c.body) << c.target;
    }
}

// %FF is a complete escape, unlike %zz, but the byte 0xFF never occurs in UTF-8. The router
// answers 400 itself and names the parameter; the handler's "cue:" does not appear.
TEST(Router, ParameterThatIsNotUtf8IsRefused) {
    const Response response = run(example_router(), Method::post, "/api/cue/%FF/go");
    EXPECT_EQ(response.result_int(), 400);
    EXPECT_EQ(response[beast_http::field::content_type], kPlainTextUtf8);
    EXPECT_EQ(response.body(), "Invalid URL: path parameter `id` is not valid UTF-8");
}

// The path matches but the method does not, so Allow has to list what the path takes. HEAD follows
// GET though no route names it, and for /api/brightness the methods of both registrations are
// joined.
TEST(Router, OtherMethodsAnswer405WithAllow) {
    const Router router = example_router();
    struct Case {
        Method method;
        std::string target;
        std::string allow;
    } cases[] = {
        {Method::put, "/api/status", "GET, HEAD"},
        {Method::post, "/api/status", "GET, HEAD"},
        {Method::delete_, "/api/brightness", "GET, HEAD, POST"},
        {Method::put, "/api/cue/1/go", "GET, HEAD, POST"},
        {Method::put, "/mcp", "GET, HEAD, POST, DELETE"},
        {Method::post, "/", "GET, HEAD"},
    };
    for (const auto& c : cases) {
        const Response response = run(router, c.method, c.target);
        EXPECT_EQ(response.result_int(), 405) << c.target;
        EXPECT_EQ(response[beast_http::field::allow], c.allow) << c.target;
        EXPECT_EQ(response.body(), "") << c.target;
    }
}

// The fallback replaces the built-in 404 and sets its own status, here 401 to tell the two apart.
// It is given the request with the target untouched, query included.
TEST(Router, FallbackAnswersUnmatchedPaths) {
    Router router = example_router();
    router.fallback([](const Request& request) -> asio::awaitable<Reply> {
        co_return make_response(Status::unauthorized, "fallback " + std::string(request.target()));
    });
    const Response response = run(router, Method::get, "/nope?x");
    EXPECT_EQ(response.result_int(), 401);
    EXPECT_EQ(response.body(), "fallback /nope?x");
}

TEST(Router, DefaultNotFoundHasEmptyBodyAndNoContentType) {
    const Response response = run(example_router(), Method::get, "/nope");
    EXPECT_EQ(response.result_int(), 404);
    EXPECT_EQ(response.body(), "");
    EXPECT_EQ(response.find(beast_http::field::content_type), response.end());
}

// A pattern has to begin with a slash, and {*rest} takes all that follows, so nothing may come
// after it. Both are refused by add() itself, before any request is handled.
TEST(Router, PatternsMustBeWellFormed) {
    Router router;
    EXPECT_THROW(router.add("api", {Method::get}, answer_with("x")), std::invalid_argument);
    EXPECT_THROW(router.add("/{*rest}/more", {Method::get}, answer_with("x")), std::invalid_argument);
}
