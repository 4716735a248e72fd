#pragma once

// One request through a REST handler, run to its answer on an io_context of
// its own, as the server would serve it.

#include <string>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include "platform/http/message.hpp"

namespace glowmere::testing {

// The request with its head as it came on the wire; it names the loopback
// host, as every HTTP/1.1 client does, unless `headers` carry a Host line.
inline platform::http::Request rest_request(platform::http::Method method, const std::string& target,
                                            std::string headers = {}) {
    namespace http = platform::http;
    if (headers.find("Host:") == std::string::npos) headers = "Host: 127.0.0.1:9848\r\n" + headers;
    return http::Request(
        http::RequestMessage(method, target, 11),
        std::string(http::beast_http::to_string(method)) + " " + target + " HTTP/1.1\r\n" + headers + "\r\n");
}

inline platform::http::Response rest_answer(const platform::http::Handler& handler,
                                            const platform::http::Request& request) {
    boost::asio::io_context context;
    auto future = boost::asio::co_spawn(context, handler(request), boost::asio::use_future);
    context.run();
    return std::get<platform::http::Response>(future.get());
}

}  // namespace glowmere::testing
