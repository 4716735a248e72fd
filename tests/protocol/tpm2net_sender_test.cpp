/*
 * Drives the sender against a loopback receiver: creation yields one log record, and a payload
 * then arrives as one datagram behind its six-byte header. A target lacking a port passes creation
 * and fails at the first send, so callers must check the send status too.
 */
#include "protocol/tpm2net_sender.hpp"

#include <gtest/gtest.h>

#include "support/log_capture.hpp"
#include "support/staged_send.hpp"
#include "support/udp_receiver.hpp"
#include "util/log.hpp"

namespace glowmere::protocol {
namespace {

using testing::send_payload;
using testing::UdpReceiver;

TEST(Tpm2NetSender, SendsOneTpm2NetFrameAndLogsItsCreation) {
    // Must exist before create() runs, or the creation record would be missed.
    log::ScopedCapture capture;
    UdpReceiver receiver;
    auto created = Tpm2NetSender::create(receiver.target());
    ASSERT_TRUE(created.ok());
    auto& sender = *created.value();
    const auto records = capture.sink().records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].level, log::Level::Info);
    EXPECT_EQ(records[0].target, "udp_protocol");
    EXPECT_EQ(records[0].message, "UDP protocol sender created: " + receiver.target() + " (protocol: Tpm2)");

    const std::vector<std::uint8_t> payload{255, 56, 0, 12, 56, 137};
    ASSERT_TRUE(send_payload(sender, payload).ok());
    auto packet = receiver.receive();
    ASSERT_TRUE(packet);
    EXPECT_EQ(*packet, (std::vector<std::uint8_t>{0x9C, 0xDA, 0x00, 0x06, 0x01, 0x01, 255, 56, 0, 12, 56, 137}));

    // A frame far larger than a DMX universe still goes out whole.
    const std::vector<std::uint8_t> big(3000, 7);
    ASSERT_TRUE(send_payload(sender, big).ok());
    packet = receiver.receive();
    ASSERT_TRUE(packet);
    EXPECT_EQ(packet->size(), 3006u);
    // 3000 is 0x0BB8, stored high byte first; the datagram is 3006 bytes with the header.
    EXPECT_EQ((*packet)[2], 0x0B);
    EXPECT_EQ((*packet)[3], 0xB8);
}

TEST(Tpm2NetSender, ATargetWithoutPortIsASendFailure) {
    const std::vector<std::uint8_t> payload{1, 2, 3};
    // No default port is filled in here, so the address stays unusable; error_text() names the
    // target as it was given.
    auto no_port = Tpm2NetSender::create("127.0.0.1");
    ASSERT_TRUE(no_port.ok());
    const auto status = send_payload(*no_port.value(), payload);
    EXPECT_EQ(status.failure, SendFailure::Unresolved);
    EXPECT_EQ(no_port.value()->error_text(status), "UDP Send fehlgeschlagen (127.0.0.1): invalid socket address");
}

}  // namespace
}  // namespace glowmere::protocol
