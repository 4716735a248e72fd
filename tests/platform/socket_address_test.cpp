/*
 * Pins the text form of socket addresses: split_host_port cuts text into a host and a 16-bit port,
 * and resolve_host turns such a pair into addresses. The host comes back without the brackets an
 * IPv6 literal is written in, and it may be empty. Each result is asked with ok() before its value
 * is used.
 */
#include <gtest/gtest.h>

#include "platform/socket_address.hpp"

using namespace glowmere::platform;

TEST(SplitHostPort, Forms) {
    struct Case {
        std::string_view text;
        std::string host;
        std::uint16_t port;
    } cases[] = {
        {"127.0.0.1:9848", "127.0.0.1", 9848},
        {"[::1]:9000", "::1", 9000},
        {"localhost:0", "localhost", 0},
        {"0.0.0.0:65535", "0.0.0.0", 65535},
        {":80", "", 80},
    };
    for (const auto& c : cases) {
        auto split = split_host_port(c.text);
        ASSERT_TRUE(split.ok()) << c.text;
        EXPECT_EQ(split->host, c.host);
        EXPECT_EQ(split->port, c.port);
    }
}

// Text without a colon is refused as an address, bad text after the colon as a port: 65536 is one
// more than 16 bits hold, and a sign is not taken even before a valid 1.
TEST(SplitHostPort, Refusals) {
    struct Case {
        std::string_view text;
        std::string error;
    } cases[] = {
        {"127.0.0.1", "invalid socket address"},   {"127.0.0.1:", "invalid port value"},
        {"127.0.0.1:65536", "invalid port value"}, {"127.0.0.1:+1", "invalid port value"},
        {"127.0.0.1:-1", "invalid port value"},    {"127.0.0.1:8a", "invalid port value"},
    };
    for (const auto& c : cases) {
        auto split = split_host_port(c.text);
        ASSERT_FALSE(split.ok()) << c.text;
        EXPECT_EQ(split.error(), c.error) << c.text;
    }
}

TEST(ResolveHost, LiteralsResolveToThemselves) {
    auto v4 = resolve_host({"127.0.0.1", 1});
    ASSERT_TRUE(v4.ok());
    ASSERT_EQ(v4->size(), 1u);
    EXPECT_EQ(v4->front().to_string(), "127.0.0.1");
    auto v6 = resolve_host({"::1", 1});
    ASSERT_TRUE(v6.ok());
    EXPECT_EQ(v6->front().to_string(), "::1");
}

TEST(ResolveHost, LocalhostResolves) {
    auto local = resolve_host({"localhost", 1});
    ASSERT_TRUE(local.ok()) << local.error();
    EXPECT_FALSE(local->empty());
}
