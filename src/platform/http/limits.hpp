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

// When a server is full, a connection that has waited at least this long for
// its first request head (connected, then sending slowly or nothing) is closed
// to make room for a new one; connections busy with a request are never closed
// for room.
inline constexpr std::chrono::seconds kStallGrace{2};

// Likewise a kept-alive connection idle this long after its last answer, but
// only when no connection waits for its first head past the grace above: a
// client that asks every few seconds keeps its connection under a flood.
inline constexpr std::chrono::seconds kIdleGrace{10};

// When neither of the two above is found, a connection that has had its
// share gives way: the one let in for the most requests among those let in
// for at least `fair_share` requests, or for at least `busy_minimum` at an
// average of `busy_rate` a second or more since its accept. It answers the
// request it is busy with (saying `Connection: close`) and ends, or ends at
// once when it waits for its next request. Kept-alive connections that loop
// requests thus cannot hold every place, while a client that asks now and
// then (the Live Control page polls twice a second) keeps its connection for
// minutes even under a flood; a browser simply reconnects.
struct RetireRule {
    std::uint64_t fair_share = UINT64_MAX;    // default: never
    std::uint64_t busy_minimum = UINT64_MAX;  // default: never
    double busy_rate = 0;                     // requests a second
};
inline constexpr RetireRule kRetireRule{1000, 3, 10.0};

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
