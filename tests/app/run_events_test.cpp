// Run events: file URLs handed to the program become local paths.

#include <gtest/gtest.h>

#include "app/run_events.hpp"

using namespace glowmere::app;

TEST(RunEvents, FileUrlsBecomeDecodedLocalPaths) {
    struct Case {
        const char* url;
        std::optional<std::string> path;
    };
    // Scheme case does not matter, and the host may be empty or localhost. The two bytes %C3%A4
    // decode to one UTF-8 letter. Decoding %2F would turn the single name a%2Fb into the two
    // components a/b, so that URL gives no path.
    const Case cases[] = {
        {"file:///Users/a/Show%20One.GLOWMERE", "/Users/a/Show One.GLOWMERE"},
        {"file://localhost/b/c.glowmere", "/b/c.glowmere"},
        {"FILE:///x/%C3%A4.glowmere", "/x/\xC3\xA4.glowmere"},
        {"file://otherhost/y.glowmere", std::nullopt},
        {"https://example.com/y.glowmere", std::nullopt},
        {"file:///bad/%FF.glowmere", std::nullopt},  // not UTF-8
        {"file:///a%2Fb.glowmere", std::nullopt},    // an encoded separator
        {"not a url", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(file_url_to_path(c.url), c.path) << c.url;
}
