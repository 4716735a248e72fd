// Hostile clients at the two HTTP doors of the real program (REST and MCP),
// inside a network namespace of the test's own: bodies sent without
// credentials, heads trickled a byte at a time by more clients than the
// process may hold descriptors, and bodies framed so that one request would
// smuggle a second.

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>
#include <vector>

#include "bridge_test_support.hpp"
#include "support/http_doors.hpp"
#include "support/proc_status.hpp"
#include "support/sanitizer_memory.hpp"

using namespace glowmere::test;
using glowmere::testing::HttpAnswer;
using glowmere::testing::RawHttpClient;
using json = nlohmann::json;
using namespace std::chrono_literals;

namespace {

using glowmere::testing::process_status_kib;
long status_kib(pid_t pid, const std::string& key) { return process_status_kib(pid, key); }

// Clients that open connections and send their request head one byte per
// round and never finish it; a connection the server closes is opened again
// after a pause, as an attacker would. Runs on a thread inside the namespace.
class Tricklers {
public:
    Tricklers(std::vector<std::uint16_t> ports, std::size_t per_port) {
        for (const auto port : ports)
            for (std::size_t i = 0; i < per_port; ++i) slots_.push_back({port, -1, 0, {}});
    }
    ~Tricklers() {
        for (auto& s : slots_)
            if (s.fd >= 0) ::close(s.fd);
    }

    // Rounds of one byte per open connection, every `pace`, until `stop`.
    void run(const std::atomic<bool>& stop, std::chrono::milliseconds pace) {
        while (!stop.load()) {
            const auto now = std::chrono::steady_clock::now();
            for (auto& s : slots_) {
                if (s.fd < 0) {
                    if (now >= s.retry_at) open(s);
                    continue;
                }
                char sink[256];
                const ssize_t got = ::recv(s.fd, sink, sizeof sink, MSG_DONTWAIT);
                if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != ENOTCONN)) {
                    closed(s, now);
                    continue;
                }
                const char byte = kHead[s.sent % kHead.size()];
                const ssize_t n = ::send(s.fd, &byte, 1, MSG_DONTWAIT | MSG_NOSIGNAL);
                if (n == 1) ++s.sent;
                else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != ENOTCONN) closed(s, now);
            }
            std::this_thread::sleep_for(pace);
        }
    }

    std::size_t opened() const { return opened_; }
    std::size_t closed_by_server() const { return closed_; }
    std::size_t open_now() const {
        std::size_t n = 0;
        for (const auto& s : slots_) n += s.fd >= 0;
        return n;
    }

private:
    // Long enough never to end within a test.
    inline static const std::string kHead =
        "GET /api/status HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: " + std::string(4000, 'a') + "\r\n\r\n";
    struct Slot {
        std::uint16_t port;
        int fd;
        std::size_t sent;
        std::chrono::steady_clock::time_point retry_at;
    };
    void open(Slot& s) {
        s.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (s.fd < 0) return;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(s.port);
        (void)::connect(s.fd, reinterpret_cast<sockaddr*>(&address), sizeof address);  // in progress
        s.sent = 0;
        ++opened_;
    }
    void closed(Slot& s, std::chrono::steady_clock::time_point now) {
        ::close(s.fd);
        s.fd = -1;
        s.retry_at = now + std::chrono::seconds(1);
        ++closed_;
    }

    std::vector<Slot> slots_;
    std::size_t opened_ = 0;
    std::size_t closed_ = 0;
};

std::size_t count_lines(const std::string& log, const std::string& text) {
    std::size_t n = 0;
    for (auto at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n;
}

}  // namespace

TEST(HttpDoorLimits, UnfinishedBodiesWithoutCredentialsAreRefusedFromTheHeadAndNeverHeld) {
    auto ns = NetNamespace::create("bodies");
    if (!ns) GTEST_SKIP() << ns.error();
    ASSERT_TRUE(allow_descriptors(4096));
    HttpDoors doors;
    doors.rest_token = "rest-t0ken";
    doors.mcp_password = "s3cret";
    doors.environment = glowmere::testing::measured_child_environment();
    auto process = start_doors(**ns, doors);
    const long before_kib = status_kib(process->pid(), "VmRSS");

    // 150 clients per door announce 1 MB bodies, send a quarter of them and
    // stop, knowing neither token nor password.
    constexpr int kPerDoor = 150;
    const std::string quarter(250'000, 'x');
    long during_kib = 0;
    (*ns)->within([&] {
        std::vector<std::unique_ptr<RawHttpClient>> clients;
        for (int i = 0; i < 2 * kPerDoor; ++i) {
            const bool rest = i % 2 == 0;
            auto client = std::make_unique<RawHttpClient>(rest ? doors.rest_port : doors.mcp_port);
            const std::string target = rest ? "/api/playback/stop" : "/mcp";
            try {
                client->send("POST " + target +
                             " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                             "Accept: application/json, text/event-stream\r\nContent-Length: 1000000\r\n\r\n" +
                             quarter);
            } catch (const std::runtime_error&) {
                // Closed under the sender after the answer: the body was not wanted.
            }
            clients.push_back(std::move(client));
        }
        during_kib = status_kib(process->pid(), "VmRSS");
        for (int i = 0; i < 2 * kPerDoor; ++i) {
            const bool rest = i % 2 == 0;
            auto answer = clients[i]->read_answer();
            ASSERT_TRUE(answer) << i;
            EXPECT_EQ(answer->status, 401) << i;
            EXPECT_EQ(answer->body, rest ? "Invalid or missing bearer token" : "Missing or empty Bearer token") << i;
            EXPECT_EQ(answer->header("Connection"), "close") << i;
            EXPECT_TRUE(clients[i]->peer_closed()) << i;
        }
        // With the password, a body is read and answered.
        RawHttpClient good(doors.mcp_port);
        auto init = mcp_post(good, kMcpInitialize, "Authorization: Bearer s3cret\r\n");
        ASSERT_TRUE(init);
        EXPECT_EQ(init->status, 200) << init->body;
    });
    const long after_kib = status_kib(process->pid(), "VmRSS");
    const long peak_kib = status_kib(process->pid(), "VmHWM");
    std::cout << "resident KiB: before " << before_kib << ", with 300 bodies held " << during_kib << ", after "
              << after_kib << ", peak " << peak_kib << "\n";
    using glowmere::testing::measured_kib;
    if (!glowmere::testing::kThreadSanitizer) {
        EXPECT_LE(measured_kib(during_kib, before_kib), 64 * 1024);
        EXPECT_LE(measured_kib(peak_kib, before_kib), 64 * 1024);
    }
}

TEST(HttpDoorLimits, TricklingHeadsBeyondTheDescriptorLimitStarveNeitherClientsNorSettingsSaves) {
    auto ns = NetNamespace::create("trickle");
    if (!ns) GTEST_SKIP() << ns.error();
    ASSERT_TRUE(allow_descriptors(8192));
    HttpDoors doors;
    doors.mcp_password = "s3cret";
    auto process = start_doors(**ns, doors);
    ASSERT_TRUE(wait_for_startup(*process));
    // The common limit of 1,024 open files for the program.
    rlimit limit{1024, 1024};
    ASSERT_EQ(::prlimit(process->pid(), RLIMIT_NOFILE, &limit, nullptr), 0);
    const std::string auth = "Authorization: Bearer s3cret\r\n";

    // The well-behaved clients connect first and keep their connections.
    std::unique_ptr<RawHttpClient> rest, mcp;
    std::string session;
    (*ns)->within([&] {
        rest = std::make_unique<RawHttpClient>(doors.rest_port);
        mcp = std::make_unique<RawHttpClient>(doors.mcp_port);
        auto init = mcp_post(*mcp, kMcpInitialize, auth);
        ASSERT_TRUE(init);
        session = init->header("Mcp-Session-Id").value_or("");
    });
    ASSERT_EQ(session.size(), 36u);

    // 1,100 trickling clients at each door, one byte per second each.
    std::atomic<bool> stop{false};
    Tricklers tricklers({doors.rest_port, doors.mcp_port}, 1100);
    std::thread attack([&] {
        (*ns)->enter();
        tricklers.run(stop, 1000ms);
    });

    // Twelve seconds: longer than the head deadline, so every trickler is cut
    // at least once and comes back.
    int rest_answers = 0, mcp_answers = 0, rounds = 0;
    std::size_t most_descriptors = 0;
    json save;
    // Beside them, a client that opens a new connection for each request, every
    // three seconds: one that finds the door full is closed at once, and tries
    // again after a pause.
    std::atomic<bool> asking{true};
    int fresh_asked = 0, fresh_served = 0, fresh_attempts = 0;
    std::thread fresh([&] {
        (*ns)->enter();
        while (asking.load()) {
            ++fresh_asked;
            bool served = false;
            for (int attempt = 0; attempt < 50 && !served; ++attempt) {
                ++fresh_attempts;
                try {
                    RawHttpClient once(doors.rest_port);
                    once.send_request("GET", "/api/cues");
                    const auto answer = once.read_answer();
                    served = answer && answer->status == 200;
                } catch (const std::runtime_error&) {
                    // Closed before the request went out.
                }
                if (!served) std::this_thread::sleep_for(200ms);
            }
            fresh_served += served;
            std::this_thread::sleep_for(3s);
        }
    });
    (*ns)->within([&] {
        const auto end = std::chrono::steady_clock::now() + 12s;
        while (std::chrono::steady_clock::now() < end) {
            ++rounds;
            try {
                rest->send_request("GET", "/api/status");
                auto status = rest->read_answer();
                if (status && status->status == 200) ++rest_answers;
                auto ping = mcp_post(*mcp, R"({"jsonrpc":"2.0","id":2,"method":"ping"})",
                                     auth + "Mcp-Session-Id: " + session + "\r\n");
                if (ping && ping->body == R"({"jsonrpc":"2.0","id":2,"result":{}})") ++mcp_answers;
            } catch (const std::runtime_error& e) {
                ADD_FAILURE() << "round " << rounds << ": " << e.what();
            }
            most_descriptors = std::max(most_descriptors, open_descriptors(process->pid()));
            if (rounds == 8)
                save =
                    process->call("mcp_update_settings",
                                  {{"update", {{"enabled", true}, {"port", doors.mcp_port}, {"password", "s3cret"}}}});
            std::this_thread::sleep_for(500ms);
        }
    });
    asking = false;
    fresh.join();
    stop = true;
    attack.join();

    std::cout << rounds << " rounds: REST answered " << rest_answers << ", MCP answered " << mcp_answers
              << "; fresh clients served " << fresh_served << " of " << fresh_asked << " in " << fresh_attempts
              << " attempts; tricklers opened " << tricklers.opened() << " connections, "
              << tricklers.closed_by_server() << " closed by the program; most descriptors open " << most_descriptors
              << "\n";
    EXPECT_EQ(rest_answers, rounds);
    EXPECT_EQ(mcp_answers, rounds);
    EXPECT_EQ(fresh_served, fresh_asked);
    EXPECT_EQ(save["ok"]["password_set"], true) << save.dump();
    EXPECT_LT(most_descriptors, 1024u);
    // Every trickler was cut at least once: none could hold its connection.
    EXPECT_GE(tricklers.closed_by_server(), 2200u);

    const std::string log = process->read_app_log();
    EXPECT_EQ(log.find("Too many open files"), std::string::npos);
    // A trickling head is between requests: the one waiting longest gives way to each newcomer.
    for (const std::string server : {"REST control API", "MCP server"}) {
        const auto evictions = count_lines(
            log, server + " connection limit reached (256 open): closing connections that wait longest for a request");
        EXPECT_GE(evictions, 1u) << server;
        EXPECT_LE(evictions, 2u) << server << ": one line per burst";
    }
}

TEST(HttpDoorLimits, TransferCodingsNotEndingInChunkedAreRefusedAndTheConnectionClosed) {
    auto ns = NetNamespace::create("coding");
    if (!ns) GTEST_SKIP() << ns.error();
    HttpDoors doors;
    auto process = start_doors(**ns, doors);
    const std::string smuggled_status = "GET /api/status HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    const std::string smuggled_init =
        "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1\r\n"
        "Accept: application/json, text/event-stream\r\nContent-Type: application/json\r\n"
        "Content-Length: " +
        std::to_string(kMcpInitialize.size()) + "\r\n\r\n" + kMcpInitialize;
    const struct { const char* codings; } shapes[] = {{"gzip"}, {"chunked, identity"}, {"identity"}, {"gzip, deflate"}};
    (*ns)->within([&] {
        for (const auto& shape : shapes) {
            for (const bool rest : {true, false}) {
                RawHttpClient client(rest ? doors.rest_port : doors.mcp_port);
                const std::string& body = rest ? smuggled_status : smuggled_init;
                client.send(std::string("POST ") + (rest ? "/api/playback/stop" : "/mcp") +
                            " HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: application/json, text/event-stream\r\n"
                            "Content-Type: application/json\r\nTransfer-Encoding: " +
                            shape.codings + "\r\n\r\n" + body);
                auto answer = client.read_answer();
                ASSERT_TRUE(answer) << shape.codings;
                EXPECT_EQ(answer->status, 400) << shape.codings << (rest ? " REST" : " MCP");
                EXPECT_EQ(answer->header("Connection"), "close") << shape.codings;
                // Nothing more: the body was not run as a second request.
                EXPECT_FALSE(client.read_answer(false, 500)) << shape.codings;
                EXPECT_TRUE(client.peer_closed(0)) << shape.codings;
            }
        }
    });
}
