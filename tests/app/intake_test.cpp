// The pure parts of the run-event and deep-link intake.

#include <gtest/gtest.h>

#include "app/deep_link.hpp"
#include "app/run_events.hpp"

using namespace glowmere::app;

TEST(RunEvents, FileUrlsBecomeDecodedLocalPaths) {
    struct Case {
        const char* url;
        std::optional<std::string> path;
    };
    // The scheme matches in any case and the host may be empty or localhost. Escapes are decoded
    // to bytes, so %C3%A4 becomes the two bytes of one UTF-8 letter, while %2F is refused because
    // decoding it would add a folder level.
    const Case cases[] = {
        {"file:///Users/a/Show%20One.GLOWMERE", "/Users/a/Show One.GLOWMERE"},
        {"file://localhost/b/c.glowmere", "/b/c.glowmere"},
        {"FILE:///x/%C3%A4.glowmere", "/x/\xC3\xA4.glowmere"},
        {"file://otherhost/y.glowmere", std::nullopt},
        {"https://example.com/y.glowmere", std::nullopt},
        {"file:///bad/%FF.glowmere", std::nullopt},      // not UTF-8
        {"file:///a%2Fb.glowmere", std::nullopt},        // an encoded separator
        {"not a url", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(file_url_to_path(c.url), c.path) << c.url;
}

TEST(DeepLinkPayload, AllOrNothing) {
    using Urls = std::vector<std::string>;
    // URLs come back normalized: scheme and host in lower case, the space as %20, and a "/" for
    // the empty https path.
    EXPECT_EQ(parse_deep_link_payload(R"(["GLOWMERE://a/b c", "https://X.org"])"),
              (Urls{"glowmere://a/b%20c", "https://x.org/"}));
    // An empty list is a valid payload with no URLs, unlike the nullopt of a refused one.
    EXPECT_EQ(parse_deep_link_payload("[]"), Urls{});
    EXPECT_EQ(parse_deep_link_payload(R"(["glowmere://a", "nope"])"), std::nullopt);
    EXPECT_EQ(parse_deep_link_payload(R"(["glowmere://a", null])"), std::nullopt);
    EXPECT_EQ(parse_deep_link_payload(R"({"url": "glowmere://a"})"), std::nullopt);
    EXPECT_EQ(parse_deep_link_payload(R"(["glowmere://a"],)"), std::nullopt);
}
