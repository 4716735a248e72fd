/*
 * Listens on an address, accepts TCP connections and holds them under a cap. bind() resolves the
 * address and returns a server that is already listening; serve() then accepts one socket at a
 * time, passes it through admit() and starts its coroutine on a strand of its own. The acceptor
 * and the place timer are used on the listener's strand, while the connection table, the stop
 * flag, the waiting flag and the burst notices are guarded by the mutex. Connections report back
 * through forget(), which wakes a newcomer waiting for a place.
 */
#include "platform/http/server.hpp"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <utility>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <fmt/format.h>

#include "platform/http/connection.hpp"
#include "platform/socket_address.hpp"
#include "util/log.hpp"

namespace glowmere::platform::http {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

// Completions deliver the error code as the first tuple element instead of throwing, so each
// caller must look at it or drop it on purpose.
constexpr auto kAwait = asio::as_tuple(asio::use_awaitable);

// "16 MiB", or the bytes when they are no whole number of MiB.
std::string size_text(std::size_t bytes) {
    constexpr std::size_t kMiB = 1024 * 1024;
    // 16777216 gives "16 MiB", 1500000 gives "1500000 bytes".
    if (bytes % kMiB == 0) return fmt::format("{} MiB", bytes / kMiB);
    return fmt::format("{} bytes", bytes);
}

}  // namespace

// The later initializers read options_, not the moved-from parameter, so options_ must stay
// declared before them in the class. A connection cap of 0 is raised to 1.
Server::Server(asio::any_io_executor executor, Handler handler, ServerOptions options)
    : executor_(std::move(executor)),
      handler_(std::move(handler)),
      options_(std::move(options)),
      body_budget_(std::make_shared<BodyBudget>(options_.large_body_budget)),
      connections_(std::max<std::size_t>(options_.max_connections, 1),
                   PlaceRules{options_.stall_grace, options_.idle_grace, options_.body_stall, options_.slow_body_rate,
                              options_.retire_rule}),
      refusals_(options_.full_burst_quiet),
      evictions_(options_.full_burst_quiet),
      retirements_(options_.full_burst_quiet),
      body_refusals_(options_.full_burst_quiet) {}

Server::~Server() {
    if (acceptor_) {
        boost::system::error_code ignored;
        acceptor_->close(ignored);
    }
}

asio::awaitable<util::Result<std::shared_ptr<Server>>> Server::bind(asio::any_io_executor executor, std::string address,
                                                                    Handler handler) {
    return bind(std::move(executor), std::move(address), std::move(handler), ServerOptions{});
}

asio::awaitable<util::Result<std::shared_ptr<Server>>> Server::bind(asio::any_io_executor executor, std::string address,
                                                                    Handler handler, ServerOptions options) {
    auto split = split_host_port(address);
    if (!split) co_return util::Err(split.error());

    std::vector<asio::ip::address> addresses;
    boost::system::error_code ec;
    // An error here only means the host is no literal IP address; it leads to a name lookup, not
    // to a failed bind.
    const auto literal = asio::ip::make_address(split->host, ec);
    if (!ec) {
        addresses.push_back(literal);
    } else {
        // Host names: the resolver's own thread does the lookup.
        tcp::resolver resolver(executor);
        auto [resolve_ec, results] = co_await resolver.async_resolve(split->host, "", kAwait);
        // The "no such host" errors fall through with an empty list, so they end in the same text
        // as a lookup without results. Other resolver errors are reported in their own words.
        if (resolve_ec && resolve_ec != asio::error::host_not_found &&
            resolve_ec != asio::error::host_not_found_try_again && resolve_ec != asio::error::no_data)
            co_return util::Err(resolve_ec.message());
        for (const auto& entry : results) {
            const auto found = entry.endpoint().address();
            if (std::find(addresses.begin(), addresses.end(), found) == addresses.end()) addresses.push_back(found);
        }
    }

    // Stands only if there is no candidate to try; each failed candidate overwrites it, so the
    // caller sees the last failure.
    std::string last_error(kNoAddressesText);
    for (const auto& candidate : addresses) {
        const tcp::endpoint endpoint(candidate, split->port);
        auto acceptor = std::make_unique<tcp::acceptor>(asio::make_strand(executor));
        acceptor->open(endpoint.protocol(), ec);
        // Each step runs only if the one before succeeded, so `ec` holds the first failure.
        // reuse_address has to be set before bind to have an effect on it.
        if (!ec) acceptor->set_option(asio::socket_base::reuse_address(true), ec);
        if (!ec) acceptor->bind(endpoint, ec);
        if (!ec) acceptor->listen(options.backlog, ec);
        if (ec) {
            last_error = ec.message();
            continue;
        }
        // Moving the handler inside the loop is fine because this point is reached at most once:
        // the coroutine returns below. The constructor is private, which rules out
        // std::make_shared.
        std::shared_ptr<Server> server(new Server(executor, std::move(handler), options));
        // Asked from the socket rather than copied from `endpoint`: with port 0 the system picks
        // the port. This and the timer's executor must be taken before the acceptor is moved away.
        server->local_endpoint_ = acceptor->local_endpoint(ec);
        server->place_freed_ = std::make_unique<asio::steady_timer>(acceptor->get_executor());
        server->acceptor_ = std::move(acceptor);
        co_return server;
    }
    co_return util::Err(std::move(last_error));
}

asio::awaitable<util::Result<util::Unit>> Server::serve() {
    // The accept loop runs on the listener's strand, where stop() closes it.
    auto self = shared_from_this();
    // The loop's result: the error that ended accepting, none when stopped.
    auto loop = [self]() -> asio::awaitable<std::optional<std::string>> {
        asio::steady_timer pause(self->acceptor_->get_executor());
        while (true) {
            // Each accepted socket gets its own strand, so connections do not wait for each other
            // or for the accept loop.
            auto [ec, socket] = co_await self->acceptor_->async_accept(asio::make_strand(self->executor_), kAwait);
            if (ec) {
                {
                    // Checked before the error is judged: stop() closes the acceptor, which makes
                    // the pending accept fail, and that is a normal end.
                    std::lock_guard lock(self->mutex_);
                    if (self->stopped_) co_return std::nullopt;
                }
                // The peer gave up before it was accepted; the listener itself still works.
                if (ec == asio::error::connection_aborted) continue;
                if (ec == asio::error::no_descriptors || ec == asio::error::no_buffer_space ||
                    ec == asio::error::no_memory || ec.value() == ENFILE) {
                    // Out of descriptors or memory: wait for connections to end.
                    pause.expires_after(std::chrono::milliseconds(100));
                    auto [wait_ec] = co_await pause.async_wait(kAwait);
                    (void)wait_ec;
                    continue;
                }
                co_return ec.message();
            }
            boost::system::error_code ignored;
            // Sends small writes at once instead of holding them back to be merged. Failure is
            // ignored since the connection works without it.
            socket.set_option(tcp::no_delay(true), ignored);
            auto connection = std::make_shared<Connection>(std::move(socket), self);
            auto admitting = self->admit(connection);
            // The loop accepts nothing more until this newcomer is decided, so at most one waits
            // at a time. That is why a single timer and a single flag are enough.
            if (!co_await std::move(admitting)) continue;
            // Taken in a statement of its own: function arguments are evaluated in no fixed order,
            // so the move below could otherwise empty `connection` first.
            auto executor = connection->executor();
            asio::co_spawn(executor, Connection::run(std::move(connection)), asio::detached);
        }
    };
    // `loop` must remain a local until the wait below ends, because the running coroutine reads
    // `self` through the closure object.
    auto accepting = asio::co_spawn(acceptor_->get_executor(), loop(), asio::use_awaitable);
    auto failure = co_await std::move(accepting);
    if (failure) co_return util::Err(std::move(*failure));
    co_return util::Unit{};
}

// A full server makes room by closing a connection between requests, or by
// retiring one that had its share; either stays counted until its socket is
// closed, and the newcomer waits for that (at most the place wait).
asio::awaitable<bool> Server::admit(std::shared_ptr<Connection> connection) {
    using Outcome = ConnectionTable::Admission::Outcome;
    // Fixed once for all rounds, so being woken repeatedly without getting a place does not extend
    // the wait.
    const auto give_up_at = SteadyClock::now() + options_.place_wait;
    while (true) {
        const bool last_try = SteadyClock::now() >= give_up_at;
        bool log_refusal = false;
        const auto admission = try_admit(connection, last_try, log_refusal);
        // try_admit() has released the mutex by now. forget() locks the same non-recursive mutex,
        // so closing under the lock would deadlock if it led there.
        if (admission.giving_way) {
            if (admission.retire) admission.giving_way->retire();
            else admission.giving_way->close();
        }
        if (admission.outcome == Outcome::Admitted) co_return true;
        if (admission.outcome == Outcome::Refused) {
            if (log_refusal)
                log::warn(options_.log_target, "{} connection limit reached ({} open): closing new connections",
                          options_.name, connections_.capacity());
            // Never served: closed here, its coroutine never starts.
            connection->close();
            co_return false;
        }
        // Nothing suspends between the attempt above and this wait, and wake_newcomer() posts its
        // cancel to this same strand. A place freed in between therefore cancels the wait after it
        // has begun and is not missed.
        place_freed_->expires_at(give_up_at);
        auto waiting = place_freed_->async_wait(kAwait);
        // Cancelled or expired makes no difference: the next round tries again, and once the
        // deadline has passed that round is the last.
        auto [ec] = co_await std::move(waiting);
        (void)ec;
    }
}

ConnectionTable::Admission Server::try_admit(const std::shared_ptr<Connection>& connection, bool last_try,
                                             bool& log_refusal) {
    using Outcome = ConnectionTable::Admission::Outcome;
    const auto now = SteadyClock::now();
    ConnectionTable::Admission admission;
    bool log_eviction = false;
    bool log_retirement = false;
    {
        std::lock_guard lock(mutex_);
        if (stopped_) {
            newcomer_waiting_ = false;
            return admission;  // refused, and nothing to log
        }
        admission = connections_.admit(connection, now);
        // The place it waited for did not come in time.
        if (admission.outcome == Outcome::Wait && last_try) admission.outcome = Outcome::Refused;
        // Set under the same lock as the attempt, so a connection forgotten right after it already
        // sees that someone waits.
        newcomer_waiting_ = admission.outcome == Outcome::Wait;
        // The notices decide under the lock whether a line is due; the writing itself happens
        // after the lock is released, so logging does not hold up other connections.
        if (admission.outcome == Outcome::Refused) log_refusal = refusals_.occurred(now);
        if (admission.giving_way && !admission.retire) log_eviction = evictions_.occurred(now);
        if (admission.giving_way && admission.retire) log_retirement = retirements_.occurred(now);
    }
    const std::size_t cap = connections_.capacity();
    if (log_eviction)
        log::warn(options_.log_target,
                  "{} connection limit reached ({} open): closing connections that wait longest for a request",
                  options_.name, cap);
    if (log_retirement)
        log::warn(options_.log_target,
                  "{} connection limit reached ({} open): closing the connections served most after their answer",
                  options_.name, cap);
    return admission;
}

void Server::stop() {
    std::vector<std::shared_ptr<TrackedConnection>> open;
    {
        std::lock_guard lock(mutex_);
        if (stopped_) return;
        // Set together with emptying the table: try_admit() checks the flag under this lock, so no
        // connection can enter after the table was taken. A second stop() returns above.
        stopped_ = true;
        open = connections_.take_all();
    }
    if (acceptor_) {
        // The acceptor and timer may be in use on their strand, so they are closed there; the
        // captured handle keeps the server alive until then. Cancelling the timer sends a waiting
        // newcomer back to try_admit(), which refuses it.
        asio::post(acceptor_->get_executor(), [self = shared_from_this()] {
            boost::system::error_code ignored;
            self->acceptor_->close(ignored);
            self->place_freed_->cancel();
        });
    }
    // Closed from the local list, outside the lock, for the same reason as in admit().
    for (auto& connection : open) connection->close();
}

void Server::forget(const TrackedConnection* connection) {
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        connections_.forget(connection);
        // Read under the lock but acted on after it. Without a waiting newcomer nothing is posted
        // to the strand.
        wake = newcomer_waiting_;
    }
    if (wake) wake_newcomer();
}

void Server::wake_newcomer() {
    // If the wait has already ended when this runs, the cancel has nothing to do.
    asio::post(acceptor_->get_executor(), [self = shared_from_this()] { self->place_freed_->cancel(); });
}

std::size_t Server::open_connections() {
    std::lock_guard lock(mutex_);
    return connections_.size();
}

void Server::bodies_at_limit() {
    bool log_refusal = false;
    {
        // Connections run on separate strands and may report at the same time, so the shared
        // notice needs the lock.
        std::lock_guard lock(mutex_);
        log_refusal = body_refusals_.occurred(SteadyClock::now());
    }
    if (log_refusal)
        log::warn(options_.log_target, "{} request bodies at their memory limit ({}): larger ones wait for room",
                  options_.name, size_text(body_budget_->limit()));
}

}  // namespace glowmere::platform::http
