/*
 * Gathers datagrams in two vectors that grow and empty together, cuts them into runs by socket for
 * sending, and drives a frame through its rounds. In each round the senders stage into the emptied
 * batch, the batch is sent, and the senders read their errors back by index, so settling has to
 * come before the next clear.
 */
#include "protocol/send_batch.hpp"

#include "platform/pool_split.hpp"

namespace glowmere::protocol {
namespace {

// Fewer packets than this per part and the hand-over costs more than the sends.
constexpr std::size_t kMinDatagramsPerPart = 16;

}  // namespace

void SendBatch::reserve(std::size_t datagrams) {
    datagrams_.reserve(datagrams);
    sockets_.reserve(datagrams);
}

void SendBatch::clear() {
    datagrams_.clear();
    sockets_.clear();
}

void SendBatch::add(DatagramSocket& socket, std::span<const std::uint8_t> bytes, const sockaddr_in* to) {
    datagrams_.push_back({bytes, to, 0});
    sockets_.push_back(&socket);
}

void SendBatch::send(platform::WorkerPool* pool, std::size_t parallel_from) {
    platform::split_over_pool(pool, datagrams_.size(), parallel_from, kMinDatagramsPerPart,
                              [this](std::size_t begin, std::size_t end) { send_range(begin, end); });
}

// Each run of datagrams on one socket is one send_many.
void SendBatch::send_range(std::size_t begin, std::size_t end) {
    while (begin < end) {
        DatagramSocket* socket = sockets_[begin];
        // Only neighbours join a run: sockets A, A, B, A give [0, 2), [2, 3) and [3, 4), so three
        // calls.
        std::size_t next = begin + 1;
        while (next < end && sockets_[next] == socket) ++next;
        socket->send_many(std::span(datagrams_).subspan(begin, next - begin));
        begin = next;
    }
}

void send_staged(std::span<StagedSender* const> senders, SendBatch& batch, platform::WorkerPool* pool,
                 std::size_t parallel_from) {
    for (StagedSender* sender : senders) sender->begin_frame();
    bool more = true;
    while (more) {
        more = false;
        batch.clear();
        // The call stands left of the || so that it runs for every sender; on the right, one true
        // result would skip the senders after it.
        for (StagedSender* sender : senders) more = sender->stage_round(batch) || more;
        batch.send(pool, parallel_from);
        for (StagedSender* sender : senders) sender->settle_round(batch);
    }
}

}  // namespace glowmere::protocol
