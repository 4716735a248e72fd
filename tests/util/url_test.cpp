#include <gtest/gtest.h>

#include "util/url.hpp"

using glowmere::util::parse_url;

TEST(Url, SerialisesAbsoluteUrlsTheWayTheUrlStandardDoes) {
    struct Case {
        const char* input;
        const char* serialized;
    };
    const Case cases[] = {
        {"GLOWMERE://Open/Show", "glowmere://Open/Show"},  // scheme lower-cased, opaque host kept
        {"glowmere://open?name=My Show", "glowmere://open?name=My%20Show"},
        {"glowmere://open?q=\"<x>\"#frag ment", "glowmere://open?q=%22%3Cx%3E%22#frag%20ment"},
        {"glowmere:open", "glowmere:open"},
        {"glowmere://", "glowmere://"},
        {"glowmere://host:8080/a/./b/../c", "glowmere://host:8080/a/c"},
        {"glowmere://[::1]/x", "glowmere://[::1]/x"},
        {"glowmere://user:pa ss@host/", "glowmere://user:pa%20ss@host/"},
        {"  glowmere://trim\t\n  ", "glowmere://trim"},
        {"glowmere://ho st/", nullptr},  // a space is a forbidden host code point
        {"HTTP://Example.COM:80/a b", "http://example.com/a%20b"},
        {"https://example.com:443", "https://example.com/"},
        {"http://0x7f.1/", "http://127.0.0.1/"},
        {"http://[2001:db8:0:0:0:0:2:1]/", "http://[2001:db8::2:1]/"},
        {"file:///Users/a/Show%20One.GLOWMERE", "file:///Users/a/Show%20One.GLOWMERE"},
        {"file://localhost/b/c", "file:///b/c"},
        {"http://", nullptr},
        {"http://a:99999/", nullptr},
        {"http://exa mple.com/", nullptr},
        {"http://256.256.256.256/", nullptr},
        {"not a url", nullptr},
        {"/relative/path", nullptr},
        {"", nullptr},
        {"1abc://x", nullptr},
        // credentials: a second '@' belongs to them; an '@' with no host after it fails
        {"http://a@b@host/", "http://a%40b@host/"},
        {"http://user@/x", nullptr},
        // ports: an empty one is none; a non-digit fails
        {"http://h:/", "http://h/"},
        {"http://h:8x/", nullptr},
        // a special URL reads a backslash as '/'; a non-special one keeps a path after a lone '/'
        {"HTTP:\\\\h\\a\\b", "http://h/a/b"},
        {"glowmere:/p/q", "glowmere:/p/q"},
        // dot segments last in the path leave an empty last segment
        {"glowmere://h/a/..", "glowmere://h/"},
        {"glowmere://h/a/%2e", "glowmere://h/a/"},
        // a drive letter opens a file path, written with ':'
        {"file:///C|/x", "file:///C:/x"},
        {"file://C:/x", "file:///C:/x"},
        // only a special URL's query encodes the apostrophe
        {"http://h/?a'b", "http://h/?a%27b"},
        {"glowmere://h?a'b", "glowmere://h?a'b"},
    };
    for (const Case& c : cases) {
        auto url = parse_url(c.input);
        if (c.serialized == nullptr) {
            EXPECT_FALSE(url.ok()) << c.input << " -> " << (url ? url->serialize() : "");
            if (!url.ok()) {
                EXPECT_EQ(url.error().rfind("invalid URL: ", 0), 0u) << url.error();
            }
        } else {
            ASSERT_TRUE(url.ok()) << c.input << ": " << url.error();
            EXPECT_EQ(url->serialize(), c.serialized) << c.input;
        }
    }
}

TEST(Url, KeepsTheParts) {
    auto url = parse_url("http://u:p@Example.org:8080/a/b?x=1#f");
    ASSERT_TRUE(url.ok());
    EXPECT_EQ(url->scheme, "http");
    EXPECT_EQ(url->username, "u");
    EXPECT_EQ(url->password, "p");
    EXPECT_EQ(url->host, "example.org");
    EXPECT_EQ(url->port, 8080);
    EXPECT_EQ(url->path, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(url->query, "x=1");
    EXPECT_EQ(url->fragment, "f");
    EXPECT_EQ(glowmere::util::percent_decode("a%20b%2x%"), "a b%2x%");
}
