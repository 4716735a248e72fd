// The one batch of a frame: each run of datagrams on one socket is handed to
// that socket in one call, every datagram keeps its own outcome, and senders
// are staged, sent and settled round by round until none has packets left.

#include "protocol/send_batch.hpp"

#include <arpa/inet.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/recording_socket.hpp"

namespace glowmere::protocol {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A recording socket that also notes how many datagrams each batch call held.
class CountingSocket final : public DatagramSocket {
public:
    util::Status connect(const sockaddr_in& address) override { return wire.connect(address); }
    int send(std::span<const std::uint8_t> datagram) override { return wire.send(datagram); }
    int send_to(std::span<const std::uint8_t> datagram, const sockaddr_in& address) override {
        return wire.send_to(datagram, address);
    }
    sockaddr_in local_address() const override { return {}; }
    void send_many(std::span<OutgoingDatagram> datagrams) override {
        calls.push_back(datagrams.size());
        DatagramSocket::send_many(datagrams);
    }

    testing::RecordingSocket wire;
    std::vector<std::size_t> calls;
};

TEST(SendBatch, EachRunOnOneSocketIsOneCallAndEveryDatagramKeepsItsOutcome) {
    CountingSocket a, b;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(6454);
    const Bytes one{1}, two{2, 2}, three{3}, four{4};
    b.wire.fail_with = 105;

    SendBatch batch;
    batch.reserve(4);
    batch.add(a, one, &to);
    batch.add(a, two, &to);
    batch.add(b, three, &to);
    batch.add(a, four, &to);
    batch.send();

    EXPECT_EQ(a.calls, (std::vector<std::size_t>{2, 1}));
    EXPECT_EQ(b.calls, (std::vector<std::size_t>{1}));
    ASSERT_EQ(a.wire.sent.size(), 3u);
    EXPECT_EQ(a.wire.sent[0].bytes, one);
    EXPECT_EQ(a.wire.sent[1].bytes, two);
    EXPECT_EQ(a.wire.sent[2].bytes, four);
    EXPECT_EQ(batch.error(0), 0);
    EXPECT_EQ(batch.error(2), 105);
    EXPECT_EQ(batch.error(3), 0);

    batch.clear();
    EXPECT_EQ(batch.size(), 0u);
}

// A sender with `rounds` rounds of one datagram each, noting every step.
class StepSender final : public StagedSender {
public:
    StepSender(DatagramSocket& socket, std::string name, int rounds, std::vector<std::string>& steps)
        : socket_(socket), name_(std::move(name)), rounds_(rounds), steps_(steps) {}

    void begin_frame() override {
        left_ = rounds_;
        steps_.push_back(name_ + " begin");
    }
    bool stage_round(SendBatch& batch) override {
        staged_at_ = left_ > 0 ? batch.size() : kNone;
        if (left_ > 0) {
            batch.add(socket_, byte_, nullptr);
            --left_;
            steps_.push_back(name_ + " stage");
        }
        return left_ > 0;
    }
    void settle_round(const SendBatch& batch) override {
        if (staged_at_ != kNone) steps_.push_back(name_ + " settle " + std::to_string(batch.error(staged_at_)));
    }

private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    DatagramSocket& socket_;
    std::string name_;
    int rounds_;
    int left_ = 0;
    std::size_t staged_at_ = kNone;
    Bytes byte_{7};
    std::vector<std::string>& steps_;
};

TEST(SendStaged, SendersGoRoundByRoundUntilNoneHasPacketsLeft) {
    CountingSocket socket;
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    ASSERT_TRUE(socket.connect(peer));
    std::vector<std::string> steps;
    StepSender first(socket, "a", 2, steps), second(socket, "b", 1, steps);
    std::vector<StagedSender*> senders{&first, &second};
    SendBatch batch;

    send_staged(senders, batch);

    EXPECT_EQ(steps, (std::vector<std::string>{"a begin", "b begin", "a stage", "b stage", "a settle 0", "b settle 0",
                                               "a stage", "a settle 0"}));
    // Both senders share the socket: the first round is one call.
    EXPECT_EQ(socket.calls, (std::vector<std::size_t>{2, 1}));
    EXPECT_EQ(socket.wire.sent.size(), 3u);
}

}  // namespace
}  // namespace glowmere::protocol
