// The registry the application stops its running parts through.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/subsystems.hpp"

using glowmere::platform::Subsystems;

TEST(Subsystems, StopsTheLastStartedFirstAndOnlyOnce) {
    std::vector<std::string> stopped;
    Subsystems s;
    // The name is captured by value because the loop variable changes with each pass. The vector
    // is captured by reference and declared before s, so it still exists when the destructor of s
    // runs.
    for (const char* name : {"async-pool", "render-loop", "rest-server"})
        ASSERT_TRUE(s.add(name, [&stopped, name] { stopped.push_back(name); }));
    EXPECT_EQ(s.names(), (std::vector<std::string>{"async-pool", "render-loop", "rest-server"}));
    s.stop_all();
    s.stop_all();
    EXPECT_EQ(stopped, (std::vector<std::string>{"rest-server", "render-loop", "async-pool"}));
    EXPECT_TRUE(s.names().empty());
}

TEST(Subsystems, RefusesLateRegistrationsAndForgetsRemovedOnes) {
    std::vector<std::string> stopped;
    Subsystems s;
    auto early = s.add("capture", [&] { stopped.push_back("capture"); });
    ASSERT_TRUE(early);
    EXPECT_TRUE(s.remove(*early));
    EXPECT_FALSE(s.remove(*early));
    // A subsystem started while the others stop is refused: its starter ends it.
    ASSERT_TRUE(s.add("server", [&] {
        stopped.push_back("server");
        // add is called from inside a callback that stop_all is running, so the registry has to
        // answer during the stop, not after it.
        EXPECT_FALSE(s.add("late", [&] { stopped.push_back("late"); }));
    }));
    s.stop_all();
    EXPECT_EQ(stopped, (std::vector<std::string>{"server"}));
}

TEST(Subsystems, TheDestructorStopsWhatIsLeftSoNoThreadOutlivesIt) {
    bool joined = false;
    {
        Subsystems s;
        // The shared_ptr keeps the lambda copyable, which a captured std::thread would not be. If
        // the callback did not run, destroying the still joinable thread would call
        // std::terminate.
        auto worker = std::make_shared<std::thread>([] {});
        s.add("worker", [worker, &joined] {
            worker->join();
            joined = true;
        });
    }
    EXPECT_TRUE(joined);
}
