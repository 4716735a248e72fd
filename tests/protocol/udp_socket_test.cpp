// Many datagrams in one call: through a real socket (sendmmsg, runs of equal
// datagrams segmented by the kernel) to loopback receivers, each datagram
// with its own destination and its own outcome; a socket whose path refuses
// segmentation sends one by one; sockets without a batch form too.

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <vector>

#include "protocol/target_address.hpp"
#include "protocol/udp_socket.hpp"
#include "support/recording_socket.hpp"
#include "support/udp_receiver.hpp"

namespace glowmere::protocol {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::UdpReceiver;

// The literal is valid IPv4 text, so the parse result is dereferenced without a check.
sockaddr_in address_of(const UdpReceiver& receiver) { return *parse_ipv4("127.0.0.1", receiver.port()); }

// Reports a failure with EXPECT because gtest's ASSERT macros return void and cannot be used in a
// function that returns a value.
UdpSocket open_socket() {
    auto socket = UdpSocket::open();
    EXPECT_TRUE(socket) << socket.error();
    return std::move(socket).value();
}

TEST(BatchSend, EveryDatagramArrivesInOrderAtItsOwnDestination) {
    UdpReceiver first, second;
    const sockaddr_in to_first = address_of(first), to_second = address_of(second);
    UdpSocket socket = open_socket();

    // More than one system call's worth, alternating runs of destinations.
    std::vector<Bytes> payloads;
    // The -1 given to each datagram is a marker no successful send leaves behind: finding 0
    // afterwards proves that send_many wrote an outcome for that entry.
    std::vector<OutgoingDatagram> batch;
    // The first two bytes carry the index, low byte first, so a lost, repeated or reordered
    // datagram shows up in the comparison; index 300 would be 0x2C, 0x01. Equal lengths keep
    // neighbours eligible for segmentation.
    for (std::size_t k = 0; k < UdpSocket::kSendBatch + 10; ++k)
        payloads.push_back({static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(k >> 8), 0xAB});
    // Destinations change every three datagrams: 0 to 2 go to the first receiver, 3 to 5 to the
    // second, 6 to 8 to the first again. The receive loops below use the same formula to pick out
    // each receiver's share.
    for (std::size_t k = 0; k < payloads.size(); ++k)
        batch.push_back({payloads[k], (k / 3) % 2 == 0 ? &to_first : &to_second, -1});

    socket.send_many(batch);

    for (std::size_t k = 0; k < batch.size(); ++k) EXPECT_EQ(batch[k].error, 0) << k;
    for (std::size_t k = 0; k < payloads.size(); ++k) {
        if ((k / 3) % 2 != 0) continue;
        auto got = first.receive();
        ASSERT_TRUE(got) << k;
        EXPECT_EQ(*got, payloads[k]);
    }
    for (std::size_t k = 0; k < payloads.size(); ++k) {
        if ((k / 3) % 2 == 0) continue;
        auto got = second.receive();
        ASSERT_TRUE(got) << k;
        EXPECT_EQ(*got, payloads[k]);
    }
    EXPECT_TRUE(first.idle());
    EXPECT_TRUE(second.idle());
}

TEST(BatchSend, DatagramsOfOtherSizesOrDestinationsAreNeverMerged) {
    UdpReceiver first, second;
    const sockaddr_in to_first = address_of(first), to_second = address_of(second);
    UdpSocket socket = open_socket();
    const Bytes a{1, 1, 1}, b{2, 2, 2}, c{3, 3, 3, 3, 3}, d{4, 4, 4}, e{5, 5, 5};
    // a and b form a run of equal length and destination. c breaks it with 5 bytes instead of 3,
    // and e has d's length but another receiver, so neither length nor destination alone may
    // decide a merge.
    std::vector<OutgoingDatagram> batch{
        {a, &to_first, -1}, {b, &to_first, -1}, {c, &to_first, -1}, {d, &to_first, -1}, {e, &to_second, -1}};
    socket.send_many(batch);
    for (const auto& datagram : batch) EXPECT_EQ(datagram.error, 0);
    EXPECT_EQ(first.receive(), a);
    EXPECT_EQ(first.receive(), b);
    EXPECT_EQ(first.receive(), c);
    EXPECT_EQ(first.receive(), d);
    EXPECT_EQ(second.receive(), e);
    EXPECT_TRUE(first.idle());
    // Mixed lengths are no refusal by the kernel, so segmentation must stay switched on.
    EXPECT_TRUE(socket.segmenting());
}

TEST(BatchSend, APathThatRefusesSegmentationGetsTheDatagramsOneByOne) {
    UdpReceiver receiver;
    const sockaddr_in to = address_of(receiver);
    UdpSocket socket = open_socket();
    // Without checksums the kernel refuses segmented sends (EINVAL), as
    // some tunnels and devices do.
    const int on = 1;
    ASSERT_EQ(::setsockopt(socket.fd(), SOL_SOCKET, SO_NO_CHECK, &on, sizeof(on)), 0);
    std::vector<Bytes> payloads;
    // Five datagrams of the same length to one address make a run worth segmenting, which is what
    // provokes the refusal.
    for (std::uint8_t k = 0; k < 5; ++k) payloads.push_back({k, 9, 9, 9});
    std::vector<OutgoingDatagram> batch;
    for (const auto& p : payloads) batch.push_back({p, &to, -1});

    socket.send_many(batch);

    for (const auto& datagram : batch) EXPECT_EQ(datagram.error, 0);
    for (const auto& p : payloads) EXPECT_EQ(receiver.receive(), p);
    EXPECT_TRUE(receiver.idle()) << "nothing twice";
    // The refusal is remembered on the socket, not just worked around for this batch.
    EXPECT_FALSE(socket.segmenting());
}

TEST(BatchSend, AnErrorLeftByAnEarlierDatagramCostsOneDatagramAsSingleSendsWould) {
    UdpSocket socket = open_socket();
    // Connecting matters twice: Linux reports a closed port back to a connected UDP socket as
    // ECONNREFUSED, and the batch below passes no addresses.
    ASSERT_TRUE(socket.connect(*parse_ipv4("127.0.0.1", testing::closed_loopback_port())));
    const Bytes probe{0};
    // The probe itself succeeds, since the refusal only comes back after the datagram has left.
    ASSERT_EQ(socket.send(probe), 0);
    pollfd p{socket.fd(), 0, 0};  // POLLERR: the refusal is waiting, not yet taken
    // poll reports POLLERR even with no events requested, and it leaves the error pending for the
    // next send to collect.
    ASSERT_EQ(::poll(&p, 1, 2000), 1);
    ASSERT_TRUE(p.revents & POLLERR);

    std::vector<Bytes> payloads(5, Bytes{1, 2, 3});
    std::vector<OutgoingDatagram> batch;
    for (const auto& payload : payloads) batch.push_back({payload, nullptr, -1});
    socket.send_many(batch);

    // Collecting the pending error uses up the first datagram's attempt and clears it, so the
    // remaining four are sent.
    EXPECT_EQ(batch[0].error, ECONNREFUSED);
    for (std::size_t k = 1; k < batch.size(); ++k) EXPECT_EQ(batch[k].error, 0) << k;
    // ECONNREFUSED concerns the peer, not segmentation, and must not switch segmenting off.
    EXPECT_TRUE(socket.segmenting());
}

TEST(BatchSend, AFailedDatagramGetsItsErrnoAndTheOthersStillGo) {
    UdpReceiver receiver;
    const sockaddr_in to = address_of(receiver);
    UdpSocket socket = open_socket();  // not connected: a datagram without an address cannot go
    const Bytes a{1}, b{2}, c{3}, d{4};
    // Failures sit in the middle and at the end: c proves that sending resumes behind b, and d
    // that a second failure gets its own errno.
    std::vector<OutgoingDatagram> batch{{a, &to, -1}, {b, nullptr, -1}, {c, &to, -1}, {d, nullptr, -1}};

    socket.send_many(batch);

    EXPECT_EQ(batch[0].error, 0);
    EXPECT_EQ(batch[1].error, EDESTADDRREQ);
    EXPECT_EQ(batch[2].error, 0);
    EXPECT_EQ(batch[3].error, EDESTADDRREQ);
    EXPECT_EQ(receiver.receive(), a);
    EXPECT_EQ(receiver.receive(), c);
    EXPECT_TRUE(receiver.idle()) << "nothing goes out twice";
}

TEST(BatchSend, AConnectedSocketSendsDatagramsWithoutAnAddressToItsPeer) {
    UdpReceiver receiver;
    UdpSocket socket = open_socket();
    ASSERT_TRUE(socket.connect(address_of(receiver)));
    const Bytes a{7, 7}, b{8};
    // A null address means the connected peer; on an unconnected socket the same entry would fail
    // with EDESTADDRREQ.
    std::vector<OutgoingDatagram> batch{{a, nullptr, -1}, {b, nullptr, -1}};
    socket.send_many(batch);
    EXPECT_EQ(batch[0].error, 0);
    EXPECT_EQ(batch[1].error, 0);
    EXPECT_EQ(receiver.receive(), a);
    EXPECT_EQ(receiver.receive(), b);
}

TEST(BatchSend, ASocketWithoutABatchFormSendsOneAtATime) {
    testing::RecordingSocket socket;
    const sockaddr_in to = *parse_ipv4("10.0.0.9", 6454);
    const Bytes a{1}, b{2};
    std::vector<OutgoingDatagram> batch{{a, &to, -1}, {b, nullptr, -1}};
    socket.send_many(batch);
    EXPECT_EQ(batch[0].error, 0);
    EXPECT_EQ(batch[1].error, 89) << "not connected";
    // The datagram without an address was refused before being recorded, so a is the sole entry.
    ASSERT_EQ(socket.sent.size(), 1u);
    EXPECT_EQ(socket.sent[0].bytes, a);

    socket.fail_with = ENOBUFS;
    // Reusing the batch shows that outcomes are overwritten: the first entry goes from 0 to
    // ENOBUFS.
    socket.send_many(batch);
    EXPECT_EQ(batch[0].error, ENOBUFS);
}

}  // namespace
}  // namespace glowmere::protocol
