#pragma once

// The one way the output step's packets reach the wire. Each sender keeps
// its packets staged from one configuration to the next; per frame every
// sender puts its ready packets into one batch, the batch goes to the kernel
// in runs (one send_many per run of packets on the same socket: sendmmsg,
// with segmented sends for equal packets to one destination), and each
// sender then takes its packets' outcomes. Senders that share a socket (the
// multicast sACN targets of an interface) share its system calls too.

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/worker_pool.hpp"
#include "protocol/datagram_socket.hpp"

namespace glowmere::protocol {

class SendBatch {
public:
    // Room for `datagrams` per frame, so a frame's batch allocates nothing.
    void reserve(std::size_t datagrams);
    void clear();
    std::size_t size() const { return datagrams_.size(); }

    // Adds one datagram to go through `socket` to `to` (null: the socket's
    // connected peer). `bytes` must stay put until the batch is sent.
    void add(DatagramSocket& socket, std::span<const std::uint8_t> bytes, const sockaddr_in* to);
    // After send: 0, or the errno of datagram k's failure.
    int error(std::size_t k) const { return datagrams_[k].error; }

    // Sends every datagram once, each socket's in the order added. With at
    // least `parallel_from` datagrams the batch is cut into even parts sent
    // side by side on `pool` (null: the shared pool); a universe is in a
    // batch once, so every universe keeps its packet order.
    void send(platform::WorkerPool* pool = nullptr, std::size_t parallel_from = static_cast<std::size_t>(-1));

private:
    void send_range(std::size_t begin, std::size_t end);

    std::vector<OutgoingDatagram> datagrams_;
    std::vector<DatagramSocket*> sockets_;  // datagram k goes through sockets_[k]
};

// What the output step asks of a sender: its staged packets, frame by frame.
class StagedSender {
public:
    virtual ~StagedSender() = default;

    // A frame begins: every staged packet waits to be sent, no failure is known.
    virtual void begin_frame() = 0;
    // Adds the packets of this frame's next round to `batch`, sequence
    // numbers written, and says whether packets are left for a later round.
    // A round ends before a universe already in it: that packet's sequence
    // number depends on how the one before it fared.
    virtual bool stage_round(SendBatch& batch) = 0;
    // Takes the outcomes of the round's packets from the sent `batch`.
    virtual void settle_round(const SendBatch& batch) = 0;
};

// Sends one frame of every sender's staged packets, round by round, through
// `batch` (see SendBatch::send for `pool` and `parallel_from`). Allocates
// nothing once `batch` has room for every staged packet.
void send_staged(std::span<StagedSender* const> senders, SendBatch& batch, platform::WorkerPool* pool = nullptr,
                 std::size_t parallel_from = static_cast<std::size_t>(-1));

}  // namespace glowmere::protocol
