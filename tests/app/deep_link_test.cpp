// The deep-link payload: a JSON list of URLs, taken whole or not at all.

#include <gtest/gtest.h>

#include "app/deep_link.hpp"

using namespace glowmere::app;

TEST(DeepLinkPayload, AllOrNothing) {
    using Urls = std::vector<std::string>;
    EXPECT_EQ(parse_deep_link_payload(R"(["GLOWMERE://a/b c", "https://X.org"])"),
              (Urls{"glowmere://a/b%20c", "https://x.org/"}));
    EXPECT_EQ(parse_deep_link_payload("[]"), Urls{});
    EXPECT_EQ(parse_deep_link_payload(R"(["glowmere://a", "nope"])"), std::nullopt);
    EXPECT_EQ(parse_deep_link_payload(R"(["glowmere://a", null])"), std::nullopt);
    EXPECT_EQ(parse_deep_link_payload(R"({"url": "glowmere://a"})"), std::nullopt);
    EXPECT_EQ(parse_deep_link_payload(R"(["glowmere://a"],)"), std::nullopt);
}
