/*
 * Tests the checks that run before a REST request is served: reading the bearer token, comparing
 * it with the stored hash, and refusing browser requests from pages of another origin. A guard
 * returns either nothing, which admits the request, or the finished refusal. The helpers build
 * settings around a given hash and requests around a raw header block, and reduce each result to
 * one line of text for the tables.
 */
#include <gtest/gtest.h>

#include "control/rest_guards.hpp"
#include "project/token_hash.hpp"

using namespace glowmere;
using namespace glowmere::control;
namespace http = platform::http;

namespace {

// salt 00 01 .. 0f and the token "secret": sha256(salt ‖ "secret") worked out separately.
constexpr std::string_view kSecretHash =
    "000102030405060708090a0b0c0d0e0f:67557c0d86179c45199f096d85b7aeb2b8b34bf423c403ba517f72bcc5913c4c";

// An empty hash means that no token is set.
project::SharedControlConfig config_with(std::string_view hash) {
    project::ControlConfig config;
    config.rest.password_hash = std::string(hash);
    return project::new_shared_control_config(config);
}

// A request whose header block is exactly `headers` (each line ending in CRLF).
http::Request request_with(std::string headers, std::string target = "/api/status") {
    // The message part gets no header fields; the header lines exist only in the raw head text.
    // The guards must therefore find them there, which lets the tables test spacing, letter case
    // and repeated headers exactly as written.
    return http::Request(http::RequestMessage(http::Method::get, target, 11),
                         "GET " + target + " HTTP/1.1\r\n" + headers + "\r\n");
}

// Gives "admitted" or the status and body, such as "401 Invalid or missing bearer token", so one
// string comparison covers both.
std::string outcome(const std::optional<http::Response>& refused) {
    if (!refused) return "admitted";
    return std::to_string(refused->result_int()) + " " + refused->body();
}

}  // namespace

// The prefix is "Bearer" in exactly this case plus one space, and everything after it is the
// token, untrimmed: a second space becomes the token's first character. A missing header, another
// scheme and an unusable value all give the empty string, the same as an empty token.
TEST(PresentedBearerToken, Forms) {
    struct Case {
        std::optional<std::string_view> header;
        std::string token;
    } cases[] = {
        {"Bearer secret", "secret"},   {"Bearer  secret", " secret"},
        {"Bearer secret ", "secret "}, {"Bearer ", ""},
        {"bearer secret", ""},         {"BEARER secret", ""},
        {"Bearer\tsecret", ""},        {"Basic c2VjcmV0", ""},
        {"Bearer s\xC3\xA4", ""},  // a byte above 0x7E: treated as absent
        {"Bearer a\tb", "a\tb"},       {std::nullopt, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(presented_bearer_token(c.header), c.token) << c.header.value_or("<none>");
}

// The header name may be in any case and needs no space after its colon, but scheme and token must
// match exactly. The space after "secret " counts as part of the token, so trimming the header
// value anywhere on the way would admit that request.
TEST(CheckRestBearer, AdmitsOnlyTheExactToken) {
    const auto config = config_with(kSecretHash);
    struct Case {
        std::string headers;
        std::string expected;
    } cases[] = {
        {"Authorization: Bearer secret\r\n", "admitted"},
        {"authorization:Bearer secret\r\n", "admitted"},
        {"Authorization: bearer secret\r\n", "401 Invalid or missing bearer token"},
        {"Authorization: Bearer  secret\r\n", "401 Invalid or missing bearer token"},
        {"Authorization: Bearer secret \r\n", "401 Invalid or missing bearer token"},
        {"Authorization: Bearer wrong\r\n", "401 Invalid or missing bearer token"},
        {"", "401 Invalid or missing bearer token"},
        // Only the first Authorization header counts.
        {"Authorization: Bearer wrong\r\nAuthorization: Bearer secret\r\n", "401 Invalid or missing bearer token"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(outcome(check_rest_bearer(config, request_with(c.headers))), c.expected) << c.headers;
    const auto refused = check_rest_bearer(config, request_with(""));
    ASSERT_TRUE(refused);
    EXPECT_EQ((*refused)[http::beast_http::field::content_type], "text/plain; charset=utf-8");
    // The refusal carries no WWW-Authenticate header, the one that would make a browser open its
    // own login dialog.
    EXPECT_EQ(refused->find(http::beast_http::field::www_authenticate), refused->end());
}

// Without a stored hash the header is not judged at all, so even a wrong token passes.
TEST(CheckRestBearer, NoTokenSetAdmitsEverything) {
    const auto config = config_with("");
    EXPECT_EQ(outcome(check_rest_bearer(config, request_with(""))), "admitted");
    EXPECT_EQ(outcome(check_rest_bearer(config, request_with("Authorization: Bearer nope\r\n"))), "admitted");
}

// The same settings object and the same request are used before and after the change. This fails
// if the guard keeps a copy of the hash instead of reading it under the lock each time.
TEST(CheckRestBearer, TokenChangesApplyToTheNextRequest) {
    const auto config = config_with(kSecretHash);
    const auto request = request_with("Authorization: Bearer other\r\n");
    EXPECT_NE(outcome(check_rest_bearer(config, request)), "admitted");
    auto fresh = project::make_token_hash("other", project::kRestTokenSaltBytes);
    ASSERT_TRUE(fresh.ok());
    (*config->lock())->rest.password_hash = *fresh;
    EXPECT_EQ(outcome(check_rest_bearer(config, request)), "admitted");
}

TEST(CheckRestBearer, MalformedStoredHashRefusesEveryRequest) {
    // Cuts the last two hex digits, leaving 62 of the 64 that a SHA-256 digest needs.
    const std::string digest_62 = std::string(kSecretHash.substr(0, kSecretHash.size() - 2));
    // The three values have no separator, an empty salt and a digest that is too short. A damaged
    // setting must not be taken for "no token set", which would admit everyone, so even the right
    // token is refused.
    for (const std::string& stored : {std::string("no-colon"), std::string(":abcd"), digest_62}) {
        const auto config = config_with(stored);
        EXPECT_EQ(outcome(check_rest_bearer(config, request_with("Authorization: Bearer secret\r\n"))),
                  "401 Invalid or missing bearer token")
            << stored;
        EXPECT_EQ(outcome(check_rest_bearer(config, request_with(""))), "401 Invalid or missing bearer token");
    }
}

TEST(CheckRestBearer, PoisonedSettingsLockAnswers500) {
    const auto config = config_with("");
    try {
        // The lock has to be held while the exception leaves the block, because that is what marks
        // it as poisoned. Without a token set this request would normally be admitted; the 500
        // shows that unreadable settings do not count as open ones.
        auto locked = config->lock();
        throw std::runtime_error("fail inside");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(outcome(check_rest_bearer(config, request_with(""))), "500 config lock");
}

TEST(RefuseForeignOrigin, BrowserRequestsFromOtherPagesAreRefused) {
    const std::string refused = "403 Forbidden: request made by a page of another origin";
    struct Case {
        std::string headers;
        std::string expected;
    } cases[] = {
        {"Host: 127.0.0.1:9848\r\n", "admitted"},  // curl
        {"Host: 127.0.0.1:9848\r\nOrigin: http://127.0.0.1:9848\r\n", "admitted"},
        {"Host: LOCALHOST:9848\r\nOrigin: http://localhost:9848\r\n", "admitted"},
        {"Host: example.org\r\nOrigin: http://example.org\r\n", "admitted"},
        {"Host: example.org\r\nOrigin: http://example.org:80\r\n", "admitted"},
        {"Host: [::1]:9848\r\nOrigin: http://[::1]:9848\r\n", "admitted"},
        {"Host: 127.0.0.1:9848\r\nOrigin: http://127.0.0.1:9848\r\nSec-Fetch-Site: same-origin\r\n", "admitted"},
        {"Host: 127.0.0.1:9848\r\nSec-Fetch-Site: none\r\n", "admitted"},
        {"Host: 127.0.0.1:9848\r\nOrigin: http://evil.example\r\n", refused},
        {"Host: 127.0.0.1:9848\r\nOrigin: http://127.0.0.1:3000\r\n", refused},
        {"Host: 127.0.0.1:9848\r\nOrigin: https://127.0.0.1:9848\r\n", refused},
        {"Host: 127.0.0.1:9848\r\nOrigin: null\r\n", refused},
        {"Origin: http://127.0.0.1:9848\r\n", refused},                       // no Host to compare with
        {"Host: 127.0.0.1:9848\r\nSec-Fetch-Site: cross-site\r\n", refused},  // an <img> from another page
        {"Host: 127.0.0.1:9848\r\nSec-Fetch-Site: same-site\r\n", refused},
    };
    for (const auto& c : cases)
        EXPECT_EQ(outcome(refuse_foreign_origin(request_with(c.headers))), c.expected) << c.headers;
}
