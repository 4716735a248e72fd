#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "mcp/session_store.hpp"
#include "support/fake_clock.hpp"

namespace glowmere::mcp {
namespace {

using namespace std::chrono_literals;

struct FakeClock {
    std::chrono::steady_clock::time_point now{};
    SessionStore::Clock fn() {
        return [this] { return now; };
    }
};

TEST(SessionStore, IdsAreFreshLowerCaseUuids) {
    SessionStore store;
    std::set<std::string> ids;
    for (int i = 0; i < 10; ++i) {
        const auto id = store.create()->id();
        EXPECT_EQ(id.size(), 36u);
        EXPECT_EQ(id[14], '4');
        EXPECT_EQ(id.find_first_not_of("0123456789abcdef-"), std::string::npos);
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), 10u);
}

TEST(SessionStore, FindRemove) {
    SessionStore store;
    auto s = store.create();
    EXPECT_EQ(store.find(s->id()), s);
    EXPECT_EQ(store.find("nope"), nullptr);
    EXPECT_TRUE(store.remove(s->id()));
    EXPECT_FALSE(store.remove(s->id()));
    EXPECT_EQ(store.find(s->id()), nullptr);
}

TEST(SessionStore, IdleSessionsExpire) {
    FakeClock clock;
    SessionStore store(64, 300s, clock.fn());
    auto kept = store.create();
    auto idle = store.create();
    clock.now += 200s;
    EXPECT_TRUE(store.find(kept->id()));
    clock.now += 200s;  // idle for 400 s, kept for 200 s
    EXPECT_EQ(store.find(idle->id()), nullptr);
    EXPECT_TRUE(store.find(kept->id()));
    EXPECT_EQ(store.size(), 1u);
}

TEST(SessionStore, FullStoreDropsTheLeastRecentlyUsedOfTheIdleSessions) {
    FakeClock clock;
    SessionStore store(3, 300s, clock.fn(), 60s);
    auto a = store.create();
    clock.now += 1s;
    auto b = store.create();
    clock.now += 1s;
    auto c = store.create();
    clock.now += 70s;
    store.find(a->id());  // a is now the most recent
    clock.now += 1s;
    auto d = store.create();  // b (unused 72 s) and c (71 s) are idle; b the longer
    ASSERT_TRUE(d);
    EXPECT_EQ(store.size(), 3u);
    EXPECT_EQ(store.find(b->id()), nullptr);
    EXPECT_TRUE(store.find(a->id()));
    EXPECT_TRUE(store.find(c->id()));
    EXPECT_TRUE(store.find(d->id()));
}

TEST(SessionStore, FullStoreOfSessionsInUseRefusesANewOneAndKeepsThemAll) {
    FakeClock clock;
    SessionStore store(3, 300s, clock.fn(), 60s);
    std::vector<std::shared_ptr<McpSession>> sessions;
    for (int i = 0; i < 3; ++i) sessions.push_back(store.create());
    // Used 59 s ago at the most: none is idle yet.
    clock.now += 59s;
    for (int i = 0; i < 200; ++i) EXPECT_EQ(store.create(), nullptr);
    EXPECT_EQ(store.size(), 3u);
    for (const auto& s : sessions) EXPECT_EQ(store.find(s->id()), s);
    // Kept in use, they stay; left alone past the idle time, one gives way.
    clock.now += 59s;
    EXPECT_EQ(store.create(), nullptr);
    store.find(sessions[0]->id());
    store.find(sessions[2]->id());
    clock.now += 60s;  // sessions[1] unused for 119 s, the others for 60 s
    auto fresh = store.create();
    ASSERT_TRUE(fresh);
    EXPECT_EQ(store.find(sessions[1]->id()), nullptr);
    EXPECT_TRUE(store.find(fresh->id()));
}

}  // namespace
}  // namespace glowmere::mcp
