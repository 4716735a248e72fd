// 1,177 multicast sACN universes under a 1,024-descriptor limit, in a network
// namespace of the test's own: every universe must go out, the last ones too.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <net/route.h>
#include <netinet/ip.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "engine/output/output_router.hpp"

namespace glowmere::engine {
namespace {

constexpr int kSkip = 77;
constexpr std::uint16_t kUniverses = 1177;

// lo up with multicast on and 239.0.0.0/8 routed to it.
bool set_up_loopback() {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) return false;
    ifreq ifr{};
    std::strncpy(ifr.ifr_name, "lo", IFNAMSIZ - 1);
    bool ok = ioctl(fd, SIOCGIFFLAGS, &ifr) == 0;
    ifr.ifr_flags |= IFF_UP | IFF_MULTICAST;
    ok = ok && ioctl(fd, SIOCSIFFLAGS, &ifr) == 0;
    rtentry route{};
    auto* dst = reinterpret_cast<sockaddr_in*>(&route.rt_dst);
    auto* mask = reinterpret_cast<sockaddr_in*>(&route.rt_genmask);
    dst->sin_family = mask->sin_family = AF_INET;
    dst->sin_addr.s_addr = htonl(0xEF000000u);
    mask->sin_addr.s_addr = htonl(0xFF000000u);
    route.rt_flags = RTF_UP;
    char device[] = "lo";
    route.rt_dev = device;
    ok = ok && ioctl(fd, SIOCADDRT, &route) == 0;
    close(fd);
    return ok;
}

// Every IPv4 packet on lo, with room for a whole frame of universes.
int open_capture() {
    const int fd = socket(AF_PACKET, SOCK_DGRAM, htons(ETH_P_IP));
    if (fd < 0) return -1;
    const int size = 32 << 20;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof(size));
    sockaddr_ll at{};
    at.sll_family = AF_PACKET;
    at.sll_protocol = htons(ETH_P_IP);
    at.sll_ifindex = static_cast<int>(if_nametoindex("lo"));
    if (bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof(at)) != 0) return -1;
    return fd;
}

// The sACN universes seen to 239.255.x.y:5568 until the line goes quiet.
std::set<std::uint16_t> captured_universes(int fd) {
    std::set<std::uint16_t> seen;
    std::vector<std::uint8_t> buffer(2048);
    pollfd p{fd, POLLIN, 0};
    while (poll(&p, 1, 500) > 0) {
        const ssize_t n = recv(fd, buffer.data(), buffer.size(), 0);
        if (n < 20) continue;
        const std::size_t ip_header = (buffer[0] & 0x0F) * 4u;
        if (buffer[9] != IPPROTO_UDP || static_cast<std::size_t>(n) < ip_header + 8 + 638) continue;
        const std::uint8_t* udp = buffer.data() + ip_header;
        if (((udp[2] << 8) | udp[3]) != 5568) continue;
        const std::uint8_t* sacn = udp + 8;
        seen.insert(static_cast<std::uint16_t>((sacn[113] << 8) | sacn[114]));
    }
    return seen;
}

// Runs in the child: 0 when every universe went out, kSkip when the
// namespace cannot be made, 1 otherwise (with the reason on stderr).
int run_in_namespace() {
    if (unshare(CLONE_NEWNET) != 0 || !set_up_loopback()) return kSkip;
    const rlimit limit{1024, 1024};
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) return kSkip;
    const int capture = open_capture();
    if (capture < 0) return kSkip;

    OutputConfig config;
    for (std::uint32_t u = 1; u <= kUniverses; ++u) {
        PlannedSacnUniverse route;
        route.universe = static_cast<std::uint16_t>(u);
        route.target = "239.255." + std::to_string(u / 256) + "." + std::to_string(u % 256) + ":5568";
        config.outputs.push_back(std::move(route));
    }
    OutputRouter router;
    router.apply_config(std::move(config));
    const std::vector<LinRgba> pixels(1);
    router.send_frame(pixels, 1);

    const auto seen = captured_universes(capture);
    int missing = 0;
    for (std::uint16_t u = 1018; u <= kUniverses; ++u)
        if (!seen.count(u)) ++missing;
    if (missing != 0 || seen.size() != kUniverses) {
        fprintf(stderr, "universes seen: %zu, missing among 1018-1177: %d\n", seen.size(), missing);
        return 1;
    }
    return 0;
}

TEST(SacnMulticastNamespace, EveryUniverseGoesOutUnderTheDescriptorLimit) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(run_in_namespace());
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == kSkip) GTEST_SKIP() << "no network namespace with a multicast route on lo here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace glowmere::engine
