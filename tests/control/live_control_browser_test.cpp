// The Live Control page in a real browser (Debian's Chromium driven by
// puppeteer-core) against the REST routes over a fake show.
#include <gtest/gtest.h>

#include <filesystem>
#include <future>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>
#include <nlohmann/json.hpp>

#include "control/fake_remote_control.hpp"
#include "control/rest_routes.hpp"
#include "platform/http/server.hpp"
#include "platform/task_pool.hpp"
#include "support/run_program.hpp"

using namespace glowmere;
namespace asio = boost::asio;

namespace {

const std::filesystem::path kBrowserDir = std::filesystem::path(GLOWMERE_FIXTURES_DIR) / ".." / "control" / "browser";

asio::awaitable<std::shared_ptr<platform::http::Server>> bind_local(asio::any_io_executor ex,
                                                                    platform::http::Handler handler) {
    // Port 0 lets the system choose a free port, which the test reads back from the server. A
    // failed bind becomes a null pointer for the caller to check.
    auto bound = co_await platform::http::Server::bind(ex, "127.0.0.1:0", std::move(handler));
    co_return bound ? *bound : nullptr;
}

// The pointer is taken by value so that the coroutine holds its own share of the server until
// serving ends.
asio::awaitable<void> serve(std::shared_ptr<platform::http::Server> server) { co_await server->serve(); }

}  // namespace

TEST(LiveControlBrowser, ShowsCuesAndFiresTheClickedOne) {
    if (glowmere::testing::find_program("node").empty()) GTEST_SKIP() << "node is not installed";
    if (!std::filesystem::exists(kBrowserDir / "node_modules" / "puppeteer-core"))
        GTEST_SKIP() << "puppeteer-core is not installed (scripts/bootstrap.sh installs it)";

    auto fake = std::make_shared<glowmere::testing::FakeRemoteControl>();
    fake->cues = {{"1", "Opening", "look"}, {"2", "<b>bold</b>", "show"}, {"10", "", "look"}};
    // The test thread blocks while the browser runs, so the server needs threads of its own to
    // answer the page.
    platform::TaskPool pool(2);
    auto handler = control::make_rest_handler(fake, project::new_shared_control_config({}));
    auto server = asio::co_spawn(pool.executor(), bind_local(pool.executor(), handler), asio::use_future).get();
    ASSERT_TRUE(server);
    // The future is kept so that the end of serving can be waited for after stop().
    auto served = asio::co_spawn(pool.executor(), serve(server), asio::use_future);

    const std::string base = "http://127.0.0.1:" + std::to_string(server->local_endpoint().port());
    const auto screenshot = std::filesystem::current_path() / "live_control_component.png";
    const auto run = glowmere::testing::run_program(
        {"node", (kBrowserDir / "live_control.mjs").string(), base, screenshot.string(), "2"},
        std::chrono::seconds(90));
    // Stopping and waiting come before any check of the run, because a skip or a failed ASSERT
    // returns at once and would leave the server serving while the test's objects are destroyed.
    server->stop();
    served.get();
    // Exit status 77 means the script could not run here and says why on its output, so it is
    // tested before the demand for 0.
    if (run.status == 77) GTEST_SKIP() << run.out;
    ASSERT_EQ(run.status, 0) << run.out << run.err;

    const auto result = nlohmann::json::parse(run.out);
    const auto& seen = result["seen"];
    EXPECT_EQ(seen["title"], "Glowmere Studio — Live Control");
    // The fake's default status and brightness of 1.0 lead to these texts: no sequence, zero times
    // and 100%.
    EXPECT_EQ(seen["chip"], "No sequence");
    EXPECT_EQ(seen["timecode"], "0:00.0 / 0:00.0");
    EXPECT_EQ(seen["percent"], "100%");
    EXPECT_EQ(seen["count"], "3 of 3");
    ASSERT_EQ(seen["cards"].size(), 3u);
    // Index 1 is the second cue in the order set up above. Its label must arrive as text, with no
    // element made from the <b>.
    EXPECT_EQ(seen["cards"][1]["label"], "<b>bold</b>");  // shown literally
    EXPECT_EQ(seen["cards"][1]["markup"], 0);
    EXPECT_EQ(seen["cards"][1]["kind"], "SHOW");
    EXPECT_EQ(seen["nowPlaying"], "<b>bold</b>");
    EXPECT_EQ(seen["toast"], "▶ <b>bold</b>");
    EXPECT_TRUE(std::filesystem::exists(screenshot));
    const auto calls = fake->calls();
    // The page could show a cue as playing by itself; the recorded call proves that the click went
    // through the REST route to the fake, with the cue's number as id.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "cue 2"), calls.end());
}
