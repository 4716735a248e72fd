/*
 * Tests the checks that stand before the MCP endpoint: the Host check, the Bearer check, and the
 * token parsing and hash comparison behind the latter. A guard returns an empty optional to let
 * the request go on and a finished response to refuse it, so EXPECT_FALSE on a guard means the
 * request passed. Requests are built from raw header text, and the settings object is shared with
 * the test, which changes the password between calls. The hash tests use a stored form of hex
 * salt, colon, hex SHA-256 digest, where the salt bytes are hashed before the token.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "mcp/request_guards.hpp"
#include "project/token_hash.hpp"
#include "support/log_capture.hpp"
#include "util/log.hpp"

namespace glowmere::mcp {
namespace {
namespace http = platform::http;

// A request whose raw header block holds exactly `header_lines`.
http::Request request_with(const std::string& header_lines) {
    // The message gets no header fields of its own, so a guard can find a header only in the raw
    // text handed over beside it.
    http::RequestMessage message(http::Method::post, "/mcp", 11);
    // Lines in `header_lines` must bring their own CRLF. The CRLF added here is the blank line
    // that ends the block, so an empty string gives a request without headers.
    return http::Request(std::move(message), "POST /mcp HTTP/1.1\r\n" + header_lines + "\r\n");
}

TEST(McpHostGuard, HostTable) {
    // The outcomes fit a cut at the last colon and then a case-sensitive comparison. "::1:9847" is
    // cut to "::1" and passes, while "localhost.evil:9847" is cut to "localhost.evil", which is
    // not a listed name.
    const std::pair<std::string, bool> cases[] = {
        {"127.0.0.1:9847", true},
        {"localhost:9847", true},
        {"[::1]:9847", true},
        {"localhost", true},
        {"127.0.0.1", true},
        {"::1:9847", true},
        {"LOCALHOST:9847", false},
        {"192.168.1.20:9847", false},
        {"[::1]", false},  // cut inside the brackets: "[:"
        {"::1", false},    // cut to ":"
        {"evil.example:9847", false},
        {"localhost.evil:9847", false},
        {"", false},
    };
    for (const auto& [host, passes] : cases) {
        // A fresh capture per row, so the single record expected below belongs to this host.
        log::ScopedCapture capture;
        auto refused = mcp_host_guard(request_with("Host: " + host + "\r\n"));
        EXPECT_EQ(!refused.has_value(), passes) << host;
        if (refused) {
            EXPECT_EQ(refused->result(), http::Status::forbidden);
            EXPECT_EQ(refused->body(), "Forbidden: invalid Host header");
            EXPECT_EQ(refused->find(http::beast_http::field::content_type), refused->end());
            // ASSERT rather than EXPECT, because the next lines index record 0.
            ASSERT_EQ(capture.sink().records().size(), 1u);
            EXPECT_EQ(capture.sink().records()[0].level, log::Level::Warn);
            EXPECT_EQ(capture.sink().records()[0].target, "mcp");
            EXPECT_EQ(capture.sink().records()[0].message,
                      "MCP rejected request with disallowed Host header: '" + host + "'");
        }
    }
}

TEST(McpHostGuard, MissingOrUnreadableHostIsLoggedEmpty) {
    // C3 A9 is a two-byte UTF-8 letter. A Host value with bytes outside ASCII is treated like an
    // absent one, and its bytes do not reach the log line.
    for (const std::string& lines : {std::string(), std::string("Host: local\xC3\xA9host\r\n")}) {
        log::ScopedCapture capture;
        auto refused = mcp_host_guard(request_with(lines));
        ASSERT_TRUE(refused);
        ASSERT_EQ(capture.sink().records().size(), 1u);
        EXPECT_EQ(capture.sink().records()[0].message, "MCP rejected request with disallowed Host header: ''");
    }
}

TEST(McpBearer, PresentedTokenTable) {
    // Two spellings of the scheme are accepted, "Bearer" and "bearer". A blank must follow; spaces
    // and tabs around the token are trimmed, and if nothing remains there is no token, not an
    // empty one.
    const std::pair<std::optional<std::string>, std::optional<std::string>> cases[] = {
        {"Bearer secret", "secret"},        {"bearer secret", "secret"},      {"Bearer \t secret \t", "secret"},
        {"BEARER secret", std::nullopt},    {"Basic c2VjcmV0", std::nullopt}, {"Bearer ", std::nullopt},
        {"Bearer    ", std::nullopt},       {"Bearer", std::nullopt},         {"Bearersecret", std::nullopt},
        {"Bearer s\xC3\xA9", std::nullopt}, {std::nullopt, std::nullopt},
    };
    for (const auto& [header, token] : cases) {
        // An empty optional stands for an absent header. The view points into the table row, which
        // outlives the call.
        std::optional<std::string_view> value;
        if (header) value = *header;
        EXPECT_EQ(presented_mcp_token(value), token) << header.value_or("<absent>");
    }
}

TEST(McpBearer, Answers) {
    auto config = project::new_shared_mcp_config({});
    // No password: everything passes, with or without a header.
    EXPECT_FALSE(mcp_bearer_auth(config, request_with("Host: localhost\r\n")));
    EXPECT_FALSE(mcp_bearer_auth(config, request_with("Authorization: Bearer anything\r\n")));

    (*config->lock())->password_hash = *project::make_token_hash("open sesame", project::kMcpPasswordSaltBytes);
    // The lock above is a temporary that ends with its statement, so the guard finds the settings
    // unlocked here.
    EXPECT_FALSE(mcp_bearer_auth(config, request_with("Authorization: Bearer open sesame\r\n")));
    // The extra space and the tab are trimmed, but the space inside the password is kept.
    EXPECT_FALSE(mcp_bearer_auth(config, request_with("Authorization: bearer  open sesame\t\r\n")));

    // No header, a refused scheme and a blank token get the same answer: 401 with a challenge
    // header.
    for (const std::string& lines : {std::string(), std::string("Authorization: BEARER open sesame\r\n"),
                                     std::string("Authorization: Bearer    \r\n")}) {
        auto missing = mcp_bearer_auth(config, request_with(lines));
        ASSERT_TRUE(missing) << lines;
        EXPECT_EQ(missing->result(), http::Status::unauthorized);
        EXPECT_EQ(missing->body(), "Missing or empty Bearer token");
        EXPECT_EQ(missing->at(http::beast_http::field::www_authenticate), "Bearer realm=\"Glowmere MCP\"");
    }
    // One letter short: a token is presented but does not match. The status is again 401, but
    // without the www-authenticate challenge.
    auto wrong = mcp_bearer_auth(config, request_with("Authorization: Bearer open sesam\r\n"));
    ASSERT_TRUE(wrong);
    EXPECT_EQ(wrong->result(), http::Status::unauthorized);
    EXPECT_EQ(wrong->body(), "Invalid Bearer token");
    EXPECT_EQ(wrong->find(http::beast_http::field::www_authenticate), wrong->end());

    // A new password applies to the very next request.
    (*config->lock())->password_hash = *project::make_token_hash("new", project::kMcpPasswordSaltBytes);
    // The old password fails at once because the guard reads the hash from the shared settings on
    // each call.
    EXPECT_TRUE(mcp_bearer_auth(config, request_with("Authorization: Bearer open sesame\r\n")));
}

TEST(McpBearer, PoisonedSettingsLock) {
    auto config = project::new_shared_mcp_config({});
    // Leaving the scope by an exception while the lock is held poisons it. The request below has
    // no header and no password is set, which would pass with a healthy lock, so the 500 shows
    // that the lock state is checked first.
    try {
        auto locked = config->lock();
        throw std::runtime_error("inside");
    } catch (const std::runtime_error&) {
    }
    auto refused = mcp_bearer_auth(config, request_with(""));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->result(), http::Status::internal_server_error);
    EXPECT_EQ(refused->body(), "MCP config unavailable");
}

TEST(VerifyTokenHash, StoredFormTable) {
    // An 8-byte salt gives 16 hex digits, then the colon, then 64 digits of digest. The cases
    // below damage one part of this form at a time.
    const std::string good = *project::make_token_hash("pw", 8);
    const auto colon = good.find(':');
    std::string upper = good;
    // Raises just the hex letters; digits and the colon stay, so the string still stands for the
    // same bytes.
    for (char& c : upper)
        if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
    EXPECT_TRUE(project::verify_token_hash(good, "pw"));
    EXPECT_TRUE(project::verify_token_hash(upper, "pw"));
    EXPECT_FALSE(project::verify_token_hash(good, "pw "));
    EXPECT_FALSE(project::verify_token_hash(good.substr(0, colon) + good.substr(colon + 1), "pw"));  // no colon
    EXPECT_FALSE(project::verify_token_hash(good.substr(colon), "pw"));                              // empty salt
    EXPECT_FALSE(project::verify_token_hash(good.substr(1), "pw"));                                  // odd salt
    EXPECT_FALSE(project::verify_token_hash(good.substr(0, good.size() - 1), "pw"));                 // odd digest
    EXPECT_FALSE(project::verify_token_hash(good.substr(0, good.size() - 2), "pw"));                 // 31 bytes
    EXPECT_FALSE(project::verify_token_hash(good + "00", "pw"));                                     // 33 bytes
    EXPECT_FALSE(project::verify_token_hash("", "pw"));
}

TEST(VerifyTokenHash, WorkedExample) {
    // Salt 0x01 0x02, token "pw": SHA-256 over the four bytes 01 02 70 77.
    // Salt 0x01 0x02, token "pw": SHA-256 over the bytes 01 02 70 77 (sha256sum).
    const std::string stored = "0102:c5a5cb9dd07108ca298559f2db1943db694cc3879b820c4a92ca36f799b67e2c";
    EXPECT_TRUE(project::verify_token_hash(stored, "pw"));
    EXPECT_TRUE(
        project::verify_token_hash("0102:C5A5CB9DD07108CA298559F2DB1943DB694CC3879B820C4A92CA36F799B67E2C", "pw"));
    EXPECT_FALSE(project::verify_token_hash(stored, "pW"));
    // With a second colon, neither split works: after the first colon the digest part contains a
    // colon, and after the last one it is four digits short.
    EXPECT_FALSE(
        project::verify_token_hash("0102:c5a5:cb9dd07108ca298559f2db1943db694cc3879b820c4a92ca36f799b67e2c", "pw"));
}

}  // namespace
}  // namespace glowmere::mcp
