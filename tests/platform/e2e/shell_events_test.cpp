// Menu clicks, opened URLs and deep links through the bridge.

#include "bridge_test_support.hpp"

using glowmere::test::BridgeProcess;
using glowmere::test::event_names;
using nlohmann::json;

// Both halves read the events right after the answer: an own item must give exactly one
// menu-action event carrying its id, a predefined one an equally successful answer and no event at
// all.
TEST(MenuClick, OwnItemsGiveMenuActionPredefinedItemsNothing) {
    BridgeProcess p;
    json saved_as = p.shell({{"shell", "menu"}, {"item", "projekt_speichern_unter"}});
    EXPECT_EQ(saved_as["ok"], nullptr);
    EXPECT_EQ(p.take_events(), (std::vector<json>{{{"event", "menu-action"}, {"payload", "projekt_speichern_unter"}}}));

    // The events are taken inside the loop, so an event that should not have come is reported for
    // the item that caused it.
    for (const char* item : {"copy", "quit", "select_all", "minimize"}) {
        EXPECT_EQ(p.shell({{"shell", "menu"}, {"item", item}})["ok"], nullptr) << item;
        EXPECT_TRUE(p.take_events().empty()) << item;
    }
    // An unknown id is answered under `error` instead of `ok`, and the text repeats the id as it
    // was sent, capitals included.
    EXPECT_EQ(p.shell({{"shell", "menu"}, {"item", "Projekt_Neu"}})["error"], "no menu item `Projekt_Neu`");

    // Without an id the click is not answered; the event still comes.
    p.send_line(R"({"shell":"menu","item":"log_anzeigen"})");
    // The event has to be the next message on the line; an answer written before it would be read
    // here instead and fail the comparison.
    auto event = p.read_message();
    ASSERT_TRUE(event.has_value());
    EXPECT_EQ(*event, (json{{"event", "menu-action"}, {"payload", "log_anzeigen"}}));
}

// Of the five URLs two count as project files. The picture has the wrong ending, the https link
// the wrong scheme, and otherhost is not this machine, while localhost is accepted like an empty
// host. The ending matches in any case, and the path is handed on percent-decoded:
// Show%20One.GLOWMERE becomes "Show One.GLOWMERE".
TEST(OpenUrls, ProjectFilesAreAnnouncedAndKeptOthersAreSkipped) {
    BridgeProcess p;
    json answer = p.shell(
        {{"shell", "open_urls"},
         {"urls",
          {"file:///Users/a/Show%20One.GLOWMERE", "file:///Users/a/picture.png", "https://example.com/x.glowmere",
           "file://otherhost/y.glowmere", "file://localhost/b/Second.glowmere"}}});
    EXPECT_EQ(answer["ok"], nullptr);
    EXPECT_EQ(p.take_events(),
              (std::vector<json>{{{"event", "open-project-file"}, {"payload", "/Users/a/Show One.GLOWMERE"}},
                                 {{"event", "open-project-file"}, {"payload", "/b/Second.glowmere"}}}));
    // There is room for one pending file: both were announced, but the later one replaced the
    // first, and taking it empties the place, so the second call gives null.
    EXPECT_EQ(p.call("take_pending_open_file")["ok"], "/b/Second.glowmere");
    EXPECT_EQ(p.call("take_pending_open_file")["ok"], nullptr);

    // A bare string is not taken as a list of one; `urls` has to be an array.
    EXPECT_TRUE(p.shell({{"shell", "open_urls"}, {"urls", "file:///x.glowmere"}})["error"].is_string());
}

// The same shell message serves both kinds of URL. A glowmere link raises deep-link-pending
// instead of open-project-file and is fetched with take_pending_deep_link.
TEST(OpenUrls, AGlowmereLinkAmongOpenedUrlsReachesTheDeepLinkIntake) {
    BridgeProcess p;
    p.shell({{"shell", "open_urls"}, {"urls", {"glowmere://from-system"}}});
    EXPECT_EQ(event_names(p.take_events()), (std::vector<std::string>{"deep-link-pending"}));
    EXPECT_EQ(p.call("take_pending_deep_link")["ok"], "glowmere://from-system");
}

namespace {

// One payload and its expected effects. `logged` also fixes the number of events, as each accepted
// link is expected to give one log line and one event. `payload` is the raw text of the message, a
// string that should itself hold a JSON array, so broken JSON can be tried too.
struct DeepLinkCase {
    const char* name;
    std::string payload;
    std::vector<std::string> logged;  // the URLs of the "Deep link received: " lines
    json pending;                     // what take_pending_deep_link gives afterwards
};

}  // namespace

// A payload is taken whole or not at all: "not a url" or the number 5 after a valid first link
// means that the first is neither logged nor announced nor kept. With two valid links both are
// logged and announced, but only the second stays pending.
TEST(DeepLink, NormalisesAcceptsAndDropsAsTheIntakeRulesSay) {
    const std::vector<DeepLinkCase> cases = {
        {"capital scheme", R"(["GLOWMERE://Open/Show"])", {"glowmere://Open/Show"}, "glowmere://Open/Show"},
        {"space in the query",
         R"(["glowmere://open?name=My Show"])",
         {"glowmere://open?name=My%20Show"},
         "glowmere://open?name=My%20Show"},
        {"without the two slashes", R"(["glowmere:open"])", {}, nullptr},
        {"two links",
         R"(["glowmere://first", "glowmere://second"])",
         {"glowmere://first", "glowmere://second"},
         "glowmere://second"},
        {"second element invalid", R"(["glowmere://first", "not a url"])", {}, nullptr},
        {"element not a string", R"(["glowmere://first", 5])", {}, nullptr},
        {"empty array", "[]", {}, nullptr},
        {"only a project file", R"(["file:///Users/a/Show.glowmere"])", {}, nullptr},
        {"a web link", R"(["https://example.com/"])", {}, nullptr},
        {"not JSON", "glowmere://x", {}, nullptr},
        {"trailing text", R"(["glowmere://x"] x)", {}, nullptr},
        {"white space around tokens", " [ \"glowmere://ws\" ] ", {"glowmere://ws"}, "glowmere://ws"},
        {"bare prefix", R"(["glowmere://"])", {"glowmere://"}, "glowmere://"},
    };
    BridgeProcess p;
    // Start-up has to be over first, or its own [INFO] lines could land behind log_before and be
    // counted as a case's output.
    ASSERT_TRUE(glowmere::test::wait_for_startup(p));
    for (const auto& c : cases) {
        // The log grows through all cases in the one process; its length now marks where this
        // case's part begins.
        const std::size_t log_before = p.read_app_log().size();
        json answer = p.shell({{"shell", "deep_link"}, {"payload", c.payload}});
        EXPECT_EQ(answer["ok"], nullptr) << c.name;
        auto events = p.take_events();
        EXPECT_EQ(events.size(), c.logged.size()) << c.name;
        // The event carries no link, only the news that one is pending; the receiver has to fetch
        // it with the call below.
        for (const auto& e : events)
            EXPECT_EQ(e, (json{{"event", "deep-link-pending"}, {"payload", nullptr}})) << c.name;
        // This call also clears the place for the next case. Without it a rejected payload,
        // expected to give null, would find the link of an earlier case.
        EXPECT_EQ(p.call("take_pending_deep_link")["ok"], c.pending) << c.name;

        const std::string new_log = p.read_app_log().substr(log_before);
        std::string expected;
        for (const auto& url : c.logged) expected += "[INFO] [glowmere_studio_lib] Deep link received: " + url + "\n";
        std::string got;
        // Each piece runs from "[INFO]" through the newline, which drops the timestamp before it
        // and leaves out lines of other levels. A dropped payload has an empty `expected`, so any
        // [INFO] line in its part of the log fails the case.
        for (std::size_t at = 0; (at = new_log.find("[INFO]", at)) != std::string::npos;) {
            std::size_t end = new_log.find('\n', at);
            got += new_log.substr(at, end - at + 1);
            at = end;
        }
        EXPECT_EQ(got, expected) << c.name;
    }
}
