// The Host rule of the REST server of the real program against DNS
// rebinding, and the framing headers of the Live Control page, in a network
// namespace of the test's own (so the server may also be bound to an address
// outside the loopback network).

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "support/http_doors.hpp"

using namespace glowmere::test;
using glowmere::testing::HttpAnswer;

namespace {

// One request to `address`:`port` with exact header lines; the answer.
std::optional<HttpAnswer> ask(const std::string& address, std::uint16_t port, const std::string& method,
                              const std::string& target, const std::string& headers) {
    // A plain socket is used because HTTP clients fill in or normalise Host themselves, while
    // these tests need it foreign, empty or absent.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    ::inet_pton(AF_INET, address.c_str(), &to.sin_addr);
    // nullopt stands for no usable answer: either the connection failed or, further down, the peer
    // closed before the head was complete.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        ::close(fd);
        return std::nullopt;
    }
    // `headers` must be empty or end each of its lines with CRLF, since the next header follows
    // directly. Connection: close makes the server end the connection after its answer, and that
    // end is what stops the read loop below.
    const std::string text = method + " " + target + " HTTP/1.1\r\n" + headers + "Connection: close\r\n\r\n";
    (void)::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
    std::string in;
    char chunk[16384];
    for (ssize_t n; (n = ::recv(fd, chunk, sizeof chunk, 0)) > 0;) in.append(chunk, static_cast<std::size_t>(n));
    ::close(fd);
    // The first empty line parts head from body, and the 4 added below skips its CRLF CRLF. The
    // body is kept as received.
    const auto split = in.find("\r\n\r\n");
    if (split == std::string::npos) return std::nullopt;
    HttpAnswer answer;
    answer.head = in.substr(0, split);
    answer.body = in.substr(split + 4);
    // "HTTP/1.1 " is nine characters long, so the status code is the three characters from offset
    // 9: "HTTP/1.1 403 Forbidden" gives 403.
    answer.status = std::stoi(answer.head.substr(9, 3));
    return answer;
}

// A missing answer becomes "none", so a comparison fails with readable text instead of reading an
// empty optional.
std::string line(const std::optional<HttpAnswer>& a) { return a ? std::to_string(a->status) + " " + a->body : "none"; }

}  // namespace

TEST(RestHostRule, BoundToLoopbackOnlyLoopbackNamesAreAnswered) {
    auto ns = NetNamespace::create("rebind");
    // Where the network namespace cannot be created the test is skipped with the reason, not
    // failed.
    if (!ns) GTEST_SKIP() << ns.error();
    HttpDoors doors;
    auto process = start_doors(**ns, doors);
    const std::string port = std::to_string(doors.rest_port);
    const std::string forbidden = "403 Forbidden: invalid Host header";
    (*ns)->within([&] {
        // The rebinding page: its own name in Host, and the same Origin.
        const std::string attacker =
            "Host: attacker.example:" + port + "\r\nOrigin: http://attacker.example:" + port + "\r\n";
        // Reads, commands by POST, a cue fired by GET and the page itself: the Host rule applies
        // ahead of them all, not only under /api.
        const struct {
            const char* method;
            const char* target;
        } routes[] = {{"GET", "/api/status"},
                      {"POST", "/api/playback/play"},
                      {"POST", "/api/playback/stop"},
                      {"POST", "/api/brightness?value=0.1"},
                      {"GET", "/api/cue/1/go"},
                      {"GET", "/api/cues"},
                      {"GET", "/"}};
        for (const auto& r : routes) {
            // Host and Origin name the same foreign site here, so a check that merely compares the
            // two would let the request pass; only the list of accepted hosts turns it away.
            const auto answer = ask("127.0.0.1", doors.rest_port, r.method, r.target, attacker);
            EXPECT_EQ(line(answer), forbidden) << r.method << " " << r.target;
            if (answer) {
                EXPECT_EQ(answer->header("Content-Type"), "text/plain; charset=utf-8");
            }
        }
        // The brightness stayed where it was.
        EXPECT_EQ(line(ask("127.0.0.1", doors.rest_port, "GET", "/api/brightness", "Host: 127.0.0.1:" + port + "\r\n")),
                  R"(200 {"value":1.0})");

        const struct {
            std::string host;
            int status;
        } hosts[] = {
            {"127.0.0.1:" + port, 200}, {"localhost:" + port, 200}, {"[::1]:" + port, 200},
            {"localhost", 200},         {"LOCALHOST:" + port, 403}, {"127.0.0.2:" + port, 403},
            {"10.0.0.1:" + port, 403},  {"attacker.example", 403},  {"", 403},
        };
        for (const auto& h : hosts) {
            const auto answer = ask("127.0.0.1", doors.rest_port, "GET", "/api/status", "Host: " + h.host + "\r\n");
            // Inside the lambda a failed ASSERT leaves only the lambda, so the test goes on after
            // within().
            ASSERT_TRUE(answer) << h.host;
            EXPECT_EQ(answer->status, h.status) << h.host;
        }
        // Without any Host header.
        EXPECT_EQ(line(ask("127.0.0.1", doors.rest_port, "GET", "/api/status", "")), forbidden);
    });
}

TEST(RestHostRule, BoundElsewhereTheConfiguredAddressAndLoopbackNamesAreAnswered) {
    auto ns = NetNamespace::create("rebind-lan");
    if (!ns) GTEST_SKIP() << ns.error();
    // A veth pair gives the namespace an address outside loopback without any real network card.
    // Both ends are set up because a veth end has a carrier only while its peer is up too.
    ASSERT_TRUE((*ns)->ip("link add gm0 type veth peer name gm1"));
    ASSERT_TRUE((*ns)->ip("addr add 10.77.0.1/24 dev gm0"));
    ASSERT_TRUE((*ns)->ip("link set gm0 up"));
    ASSERT_TRUE((*ns)->ip("link set gm1 up"));
    const struct {
        std::string bind;
        std::string connect_to;
        std::vector<std::pair<std::string, int>> hosts;  // Host value without port, status
    } binds[] = {
        {"10.77.0.1",
         "10.77.0.1",
         {{"10.77.0.1", 200}, {"localhost", 200}, {"127.0.0.1", 200}, {"10.77.0.2", 403}, {"attacker.example", 403}}},
        // Every address of the machine: any IP literal, never a foreign name.
        {"0.0.0.0",
         "10.77.0.1",
         {{"10.77.0.1", 200}, {"127.0.0.1", 200}, {"[fe80::1]", 200}, {"attacker.example", 403}, {"studio.lan", 403}}},
    };
    for (const auto& b : binds) {
        HttpDoors doors;
        doors.rest_bind = b.bind;
        doors.rest_token = "t0ken";  // outside the loopback network, as one should
        auto process = start_doors(**ns, doors);
        (*ns)->within([&] {
            for (const auto& [host, status] : b.hosts) {
                // Every request carries the right token, so a 401 cannot hide the outcome and the
                // status depends on Host alone.
                const auto answer = ask(
                    b.connect_to, doors.rest_port, "GET", "/api/status",
                    "Host: " + host + ":" + std::to_string(doors.rest_port) + "\r\nAuthorization: Bearer t0ken\r\n");
                ASSERT_TRUE(answer) << b.bind << " " << host;
                EXPECT_EQ(answer->status, status) << b.bind << " " << host << " " << answer->body;
            }
        });
        process.reset();
    }
}

TEST(RestHostRule, TheLiveControlPageCannotBeFramed) {
    auto ns = NetNamespace::create("frame");
    if (!ns) GTEST_SKIP() << ns.error();
    HttpDoors doors;
    auto process = start_doors(**ns, doors);
    (*ns)->within([&] {
        for (const char* path : {"/", "/index.html"}) {
            // HEAD has to carry the same framing headers as GET, on both paths that serve the
            // page.
            for (const char* method : {"GET", "HEAD"}) {
                const auto page = ask("127.0.0.1", doors.rest_port, method, path, "Host: 127.0.0.1\r\n");
                ASSERT_TRUE(page) << path;
                EXPECT_EQ(page->status, 200) << path;
                // Both headers forbid framing: frame-ancestors is the current rule, and
                // X-Frame-Options serves browsers that do not know it.
                EXPECT_EQ(page->header("X-Frame-Options"), "DENY") << path << " " << method;
                EXPECT_EQ(page->header("Content-Security-Policy"), "frame-ancestors 'none'") << path << " " << method;
            }
        }
    });
}
