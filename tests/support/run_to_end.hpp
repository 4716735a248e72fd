#pragma once

// Runs a coroutine to its end on an io_context of its own and returns its
// result: for tests of asynchronous operations that need nothing else running
// beside them.

#include <optional>
#include <utility>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

namespace glowmere::testing {

namespace detail {
// use_future needs a default-constructible result.
template <class T>
boost::asio::awaitable<std::optional<T>> optional_of(boost::asio::awaitable<T> work) {
    co_return co_await std::move(work);
}
}  // namespace detail

template <class T>
T run_to_end(boost::asio::awaitable<T> work) {
    boost::asio::io_context io;
    auto done = boost::asio::co_spawn(io, detail::optional_of(std::move(work)), boost::asio::use_future);
    io.run();
    return std::move(*done.get());
}

// The same on a context the caller keeps: for work whose own threads may still
// be inside their post to the context when its result has been run, so the
// caller destroys the context only once those threads are joined.
template <class T>
T run_to_end(boost::asio::io_context& io, boost::asio::awaitable<T> work) {
    io.restart();
    auto done = boost::asio::co_spawn(io, detail::optional_of(std::move(work)), boost::asio::use_future);
    io.run();
    return std::move(*done.get());
}

}  // namespace glowmere::testing
