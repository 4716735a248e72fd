/*
 * Keeps client sessions in a list under one mutex and ends the event stream of each session that
 * leaves it. Lookups renew a session's use time, and creating, finding or counting sessions first
 * sweeps out those idle too long. A session refers to its stream only weakly, so the stream's
 * owner decides how long it lives while the session can still close it. Where both locks are
 * needed, the store's is taken before the session's stream lock; the reverse order could deadlock.
 */
#include "mcp/session_store.hpp"

#include <algorithm>

#include <boost/asio/post.hpp>

#include "util/uuid.hpp"

namespace glowmere::mcp {

void EventStream::close() {
    // The flag is set before the cancel is posted, so code woken by the cancelled timer already
    // sees closed() as true.
    closed_.store(true);
    // An asio timer must not be used from two threads at once, so the cancel runs on the timer's
    // own executor. The captured shared pointer keeps the stream alive until then, which also
    // means close() needs an object owned by a shared_ptr.
    boost::asio::post(timer_.get_executor(), [self = shared_from_this()] { self->timer_.cancel(); });
}

// Ends a stream that outlives its session, for example when the last holder lets go of a session
// already taken out of the store.
McpSession::~McpSession() { close_stream(); }

void McpSession::attach_stream(std::shared_ptr<EventStream> stream) {
    std::shared_ptr<EventStream> previous;
    {
        std::lock_guard lock(stream_mutex_);
        previous = stream_.lock();
        stream_ = stream;
    }
    // The old stream is closed after the lock is released, so the mutex covers only the swap of
    // pointers.
    if (previous) previous->close();
}

void McpSession::detach_stream(const EventStream* stream) {
    std::lock_guard lock(stream_mutex_);
    // Forgets the stream only if it is still the current one. When stream B has replaced A, the
    // late detach of A must not clear B.
    if (stream_.lock().get() == stream) stream_.reset();
}

void McpSession::close_stream() {
    std::shared_ptr<EventStream> open;
    {
        std::lock_guard lock(stream_mutex_);
        open = stream_.lock();
        stream_.reset();
    }
    if (open) open->close();
}

// A capacity of 0 becomes 1, so a full list has at least one entry and the search for the oldest
// in create() cannot yield end().
SessionStore::SessionStore(std::size_t capacity, std::chrono::seconds idle_limit, Clock clock,
                           std::chrono::seconds idle_before_drop)
    : capacity_(std::max<std::size_t>(capacity, 1)),
      idle_limit_(idle_limit),
      clock_(std::move(clock)),
      idle_before_drop_(idle_before_drop) {
    // Calling an empty std::function throws, so a missing clock is replaced by the steady clock,
    // which does not jump when the system time is changed.
    if (!clock_) clock_ = [] { return std::chrono::steady_clock::now(); };
}

void SessionStore::drop_expired(std::chrono::steady_clock::time_point now) {
    std::erase_if(entries_, [&](const Entry& e) {
        // An idle time equal to the limit already expires: with 300 s, a session unused for 299 s
        // stays and one unused for 300 s goes.
        if (now - e.last_used < idle_limit_) return false;
        // Closed explicitly, because a caller may still hold the session and its destructor would
        // then run only later.
        e.session->close_stream();
        return true;
    });
}

std::shared_ptr<McpSession> SessionStore::create() {
    auto session = std::make_shared<McpSession>(util::new_uuid_v4());
    std::shared_ptr<McpSession> evicted;
    {
        std::lock_guard lock(mutex_);
        const auto now = clock_();
        // Expired sessions must go before the capacity test, or dead entries could cause an
        // eviction or a refusal.
        drop_expired(now);
        // The list never grows beyond the capacity, so removing one entry is enough to make room.
        // With a 60 s threshold, an oldest session idle for 59 s leads to a refusal and one idle
        // for 60 s is evicted.
        if (entries_.size() >= capacity_) {
            auto oldest = std::min_element(entries_.begin(), entries_.end(),
                                           [](const Entry& a, const Entry& b) { return a.last_used < b.last_used; });
            // The least recently used is the idlest: when it is in use, all are.
            if (now - oldest->last_used < idle_before_drop_) return nullptr;
            // The pointer is moved out before the erase so that the session survives it and its
            // stream can be closed once the lock is released.
            evicted = std::move(oldest->session);
            entries_.erase(oldest);
        }
        entries_.push_back({session, now});
    }
    if (evicted) evicted->close_stream();
    return session;
}

std::shared_ptr<McpSession> SessionStore::find(std::string_view id) {
    std::lock_guard lock(mutex_);
    const auto now = clock_();
    // Sweeping first means a session past the limit is not found and revived, even if nothing had
    // removed it yet.
    drop_expired(now);
    for (auto& e : entries_) {
        if (e.session->id() != id) continue;
        e.last_used = now;
        return e.session;
    }
    return nullptr;
}

// Does not sweep, so an entry past the limit that is still listed is renewed here. An unknown id
// changes nothing.
void SessionStore::touch(std::string_view id) {
    std::lock_guard lock(mutex_);
    const auto now = clock_();
    for (auto& e : entries_)
        if (e.session->id() == id) e.last_used = now;
}

bool SessionStore::remove(std::string_view id) {
    std::shared_ptr<McpSession> removed;
    {
        std::lock_guard lock(mutex_);
        auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.session->id() == id; });
        if (it == entries_.end()) return false;
        // Taken out before the erase, as in create(), so that closing the stream happens outside
        // the store's lock.
        removed = std::move(it->session);
        entries_.erase(it);
    }
    removed->close_stream();
    return true;
}

std::size_t SessionStore::size() {
    std::lock_guard lock(mutex_);
    // Expired sessions are dropped before counting, so asking for the size can itself end
    // sessions.
    drop_expired(clock_());
    return entries_.size();
}

}  // namespace glowmere::mcp
