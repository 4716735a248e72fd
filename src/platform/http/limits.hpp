#pragma once

// The limits every HTTP server of the program (REST and MCP) applies where it
// meets the network, in one place. They are chosen so that clients who send
// slowly or not at all cannot hold the process's descriptors, memory or pool
// threads: under the common limit of 1,024 open files both servers together
// hold at most half of them, so outputs, logs and settings saves keep theirs.

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace glowmere::platform::http {

// Open connections per server. A control surface has a handful of clients
// (a browser opens up to six connections per host); 256 leaves room for many.
inline constexpr std::size_t kMaxConnections = 256;

// The whole request head (request line and headers) must arrive within this
// time: counted from the accept for a connection's first request, from its
// first byte for a later one. Later bytes do not restart it.
inline constexpr std::chrono::seconds kHeadDeadline{10};

// The whole body (at most the body limit, 1 MiB) must arrive within this time
// after the head: 35 KB/s at the least.
inline constexpr std::chrono::seconds kBodyDeadline{30};

// A kept-alive connection may wait this long for the first byte of its next
// request.
inline constexpr std::chrono::seconds kKeepAliveIdle{60};

// When a server is full, a newcomer takes the place of a connection that is
// between requests: accepted with no complete head yet, kept open waiting
// for its next head, or with a body that has stalled (below). The one waiting
// longest gives way, at once, with no minimum wait: only a request in
// progress (its head arrived whole, its body arriving, its answer being made
// or written) holds its place. A client whose idle kept-open connection is
// closed opens a new one, as HTTP/1.1 clients do.
//
// A body arriving counts as between requests once no byte of it came for
// `kBodyStall`, or once it has been arriving for `kBodyStall` at less than
// `kSlowBodyRate` on average: a body that came fast and then stopped, and one
// that trickles, hold no place.
inline constexpr std::chrono::seconds kBodyStall{1};
inline constexpr double kSlowBodyRate = 8 * 1024;  // bytes a second

// When no connection is between requests, one that has had its share gives
// way: the one let in for the most requests among those let in for at least
// `fair_share` requests, or for at least `busy_minimum` at an average of
// `busy_rate` a second or more since its accept. It answers the request it is
// busy with (saying `Connection: close`) and ends, or ends at once when it
// waits for its next request. This is for connections that are never between
// requests (pipelining, or requests looped without a pause).
struct RetireRule {
    std::uint64_t fair_share = UINT64_MAX;    // default: never
    std::uint64_t busy_minimum = UINT64_MAX;  // default: never
    double busy_rate = 0;                     // requests a second
};
inline constexpr RetireRule kRetireRule{1000, 3, 10.0};

// A connection that gives way stays counted until its socket is closed; the
// newcomer waits for that place (accepting pauses meanwhile; the kernel's
// backlog holds the next ones) at most this long, then it is closed.
inline constexpr std::chrono::seconds kPlaceWait{2};

// Request bodies in memory. A body of up to `kSmallBody` always has room (the
// connection cap bounds what those hold: 256 x 64 KiB = 16 MiB); a larger one
// takes its size from the server's one budget of `kLargeBodyBudget`, shared
// by every large body being read or served. One that does not fit waits,
// unread and between requests (a newcomer may close it), until room is given
// back; at its body deadline it is answered 503. A flood of large bodies thus
// costs at most 32 MiB a server and no reading beyond what fits.
inline constexpr std::size_t kSmallBody = 64 * 1024;
inline constexpr std::size_t kLargeBodyBudget = 16 * 1024 * 1024;

// What a connection's read buffer may hold: a whole head at the header limit
// plus a read's worth (the body goes from it into the request as it arrives).
inline constexpr std::size_t kReadBufferSlack = 16 * 1024;

// The log says once per burst that the server is full; a burst ends after
// this long without a connection closed for that reason.
inline constexpr std::chrono::seconds kFullBurstQuiet{10};

// After an answer that leaves part of a request unread (a refusal before the
// body), what the peer still sends is read and dropped for at most this long
// and this much before the connection closes, so the answer is not lost to a
// reset. The bytes go to a small fixed buffer; nothing is kept.
inline constexpr std::chrono::seconds kDrainTime{2};
inline constexpr std::size_t kDrainBytes = 1024 * 1024;

// The connection cap for a process allowed `open_files` descriptors: the cap
// above, or a quarter of the limit when that is lower (at least 8).
std::size_t connection_cap(std::size_t open_files);

// connection_cap for this process's current soft limit of open files.
std::size_t default_connection_cap();

}  // namespace glowmere::platform::http
