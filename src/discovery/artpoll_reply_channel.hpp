#pragma once

// The process-wide channel on which the ArtPoll responder publishes every
// node it hears and from which each running discovery reads. Publishing
// never waits: a record nobody receives is discarded, and a receiver that
// falls more than `capacity` records behind loses the oldest and is told how
// many. Receivers only see records published after they subscribed.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "protocol/artnet_node.hpp"

namespace glowmere::discovery {

inline constexpr std::size_t kArtPollReplyChannelCapacity = 256;

struct Lagged {
    std::uint64_t dropped = 0;
};
struct ChannelClosed {};
struct ReceiveTimedOut {};
using Received = std::variant<protocol::ArtNetNode, Lagged, ChannelClosed, ReceiveTimedOut>;

class ArtPollReplyReceiver;

class ArtPollReplyChannel {
public:
    explicit ArtPollReplyChannel(std::size_t capacity = kArtPollReplyChannelCapacity);
    ~ArtPollReplyChannel();
    ArtPollReplyChannel(const ArtPollReplyChannel&) = delete;
    ArtPollReplyChannel& operator=(const ArtPollReplyChannel&) = delete;

    // Hands the record to every receiver; returns how many there were.
    std::size_t publish(const protocol::ArtNetNode& node);
    // Receivers get ChannelClosed once they have read what is left.
    void close();

    // A receiver whose waits run on `executor`; it unsubscribes when dropped.
    std::unique_ptr<ArtPollReplyReceiver> subscribe(boost::asio::any_io_executor executor);

    std::size_t receiver_count() const;

private:
    friend class ArtPollReplyReceiver;
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

class ArtPollReplyReceiver {
public:
    ~ArtPollReplyReceiver();
    ArtPollReplyReceiver(const ArtPollReplyReceiver&) = delete;
    ArtPollReplyReceiver& operator=(const ArtPollReplyReceiver&) = delete;

    // The next record, Lagged, or ChannelClosed when one is there already;
    // nothing otherwise.
    std::optional<Received> try_receive();
    // The same, waiting at most until the deadline (ReceiveTimedOut then).
    boost::asio::awaitable<Received> receive_until(std::chrono::steady_clock::time_point deadline);

private:
    friend class ArtPollReplyChannel;
    struct Waiter;
    ArtPollReplyReceiver(std::shared_ptr<ArtPollReplyChannel::Shared> shared, std::shared_ptr<Waiter> waiter);

    std::shared_ptr<ArtPollReplyChannel::Shared> shared_;
    std::shared_ptr<Waiter> waiter_;
};

// Creates a channel of the standard capacity (the process-wide handle's maker).
std::shared_ptr<ArtPollReplyChannel> new_artpoll_reply_channel();

// The process-wide channel, created on first use by whoever comes first.
const std::shared_ptr<ArtPollReplyChannel>& artpoll_reply_channel();

}  // namespace glowmere::discovery
