#pragma once

// The MCP sessions of one server, in memory. A session begins with a
// client's initialize and ends when the client deletes it, when it has been
// idle too long, or when the store is full and it is the least recently used
// of the sessions unused for a while: a client cannot grow the store without
// bound, and a flood of initialize calls cannot push out a client at work
// (when no session is idle, the new one is refused). No thread per session:
// expiry is checked whenever the store is used.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/steady_timer.hpp>

#include "json/value.hpp"
#include "util/poisonable_mutex.hpp"

namespace glowmere::mcp {

inline constexpr std::size_t kMaxSessions = 64;
inline constexpr std::chrono::seconds kSessionIdleLimit{300};
// A session unused this long may give way to a new one when the store is full.
inline constexpr std::chrono::seconds kSessionIdleBeforeDrop{60};

// What the client said about itself in its last initialize.
struct PeerInfo {
    std::string protocol_version;
    json::Value capabilities;
    std::string client_name;
    std::string client_version;
};

// The open event stream of a session: its keep-alive timer, which closing
// cancels so the stream ends at once. Lives on the stream's connection strand.
class EventStream : public std::enable_shared_from_this<EventStream> {
public:
    explicit EventStream(boost::asio::any_io_executor executor) : timer_(std::move(executor)) {}
    boost::asio::steady_timer& timer() { return timer_; }
    bool closed() const { return closed_.load(); }
    // Safe from any thread.
    void close();

private:
    boost::asio::steady_timer timer_;
    std::atomic<bool> closed_{false};
};

class McpSession {
public:
    explicit McpSession(std::string id) : id_(std::move(id)) {}
    ~McpSession();

    const std::string& id() const { return id_; }
    util::PoisonableMutex<std::optional<PeerInfo>>& peer() { return peer_; }

    // The session's one standalone event stream; a new one closes the old.
    void attach_stream(std::shared_ptr<EventStream> stream);
    void detach_stream(const EventStream* stream);
    void close_stream();

private:
    std::string id_;
    util::PoisonableMutex<std::optional<PeerInfo>> peer_;
    std::mutex stream_mutex_;
    std::weak_ptr<EventStream> stream_;
};

class SessionStore {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    explicit SessionStore(std::size_t capacity = kMaxSessions, std::chrono::seconds idle_limit = kSessionIdleLimit,
                          Clock clock = {}, std::chrono::seconds idle_before_drop = kSessionIdleBeforeDrop);

    // A new session with a fresh random id. Expired sessions go first; when
    // the store is still full, the least recently used of the sessions unused
    // for `idle_before_drop` is closed. Null when the store is full and no
    // session is that idle: nothing is dropped then.
    std::shared_ptr<McpSession> create();
    // The live session of that id (its use time renewed), or null.
    std::shared_ptr<McpSession> find(std::string_view id);
    // Renews a session's use time (an open stream keeps its session alive).
    void touch(std::string_view id);
    // Ends a session; false when there is none of that id.
    bool remove(std::string_view id);
    std::size_t size();

private:
    struct Entry {
        std::shared_ptr<McpSession> session;
        std::chrono::steady_clock::time_point last_used;
    };
    void drop_expired(std::chrono::steady_clock::time_point now);  // under mutex_

    std::size_t capacity_;
    std::chrono::seconds idle_limit_;
    Clock clock_;
    std::chrono::seconds idle_before_drop_;
    std::mutex mutex_;
    std::vector<Entry> entries_;
};

}  // namespace glowmere::mcp
