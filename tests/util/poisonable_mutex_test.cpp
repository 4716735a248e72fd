#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>

#include "util/poisonable_mutex.hpp"

using glowmere::util::PoisonableMutex;

TEST(PoisonableMutex, LockGivesTheValueAndReleases) {
    PoisonableMutex<std::string> m("a");
    {
        auto guard = m.lock();
        ASSERT_TRUE(guard.ok());
        **guard += "b";
    }
    auto again = m.lock();
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again->get(), "ab");
    EXPECT_FALSE(m.is_poisoned());
}

TEST(PoisonableMutex, ExceptionInsideRegionPoisonsForGood) {
    PoisonableMutex<int> m(1);
    EXPECT_THROW(
        {
            auto guard = m.lock();
            **guard = 2;
            throw std::runtime_error("fails while holding the lock");
        },
        std::runtime_error);
    EXPECT_TRUE(m.is_poisoned());
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto locked = m.lock();
        ASSERT_FALSE(locked.ok());
        EXPECT_EQ("Mutex-Sperre fehlgeschlagen: " + locked.error().message(),
                  "Mutex-Sperre fehlgeschlagen: poisoned lock: another task failed inside");
        // The value as the failed holder left it is still reachable.
        auto guard = std::move(locked).error().into_inner();
        EXPECT_EQ(*guard, 2);
    }
    auto poisoned_try = m.try_lock();
    ASSERT_FALSE(poisoned_try.ok());
    EXPECT_TRUE(poisoned_try.error().poisoned());
    EXPECT_EQ(poisoned_try.error().message(), "poisoned lock: another task failed inside");
}

TEST(PoisonableMutex, ExceptionCaughtInsideRegionOrThrownBeforeLockingDoesNotPoison) {
    PoisonableMutex<int> m(0);
    {
        auto guard = m.lock();
        try {
            throw std::runtime_error("handled");
        } catch (const std::exception&) {
        }
    }
    // A guard taken while an unrelated exception is already unwinding (lock
    // in a destructor) is not blamed for it.
    struct LocksInDestructor {
        PoisonableMutex<int>& m;
        ~LocksInDestructor() { auto guard = m.lock(); }
    };
    try {
        LocksInDestructor d{m};
        throw std::runtime_error("outside the region");
    } catch (const std::exception&) {
    }
    EXPECT_FALSE(m.is_poisoned());
}

TEST(PoisonableMutex, TryLockWouldBlockWhileHeldElsewhere) {
    PoisonableMutex<int> m(0);
    auto held = m.lock();
    ASSERT_TRUE(held.ok());
    bool would_block = false;
    std::string text;
    std::thread other([&] {
        auto attempt = m.try_lock();
        if (!attempt.ok()) {
            would_block = attempt.error().would_block();
            text = attempt.error().message();
        }
    });
    other.join();
    EXPECT_TRUE(would_block);
    EXPECT_EQ(text, "try_lock failed because the operation would block");
    held->unlock();
    EXPECT_TRUE(m.try_lock().ok());
}

TEST(PoisonableMutex, MutexesSharingAPoisonFlagFailTogetherButLockApart) {
    auto flag = glowmere::util::new_shared_poison_flag();
    PoisonableMutex<int> a(glowmere::util::SharePoison{flag}, 1);
    PoisonableMutex<std::string> b(glowmere::util::SharePoison{flag}, "b");
    PoisonableMutex<int> own(3);
    {
        auto held_a = a.lock();
        ASSERT_TRUE(held_a.ok());
        EXPECT_TRUE(b.try_lock().ok());  // separate locks: b is free while a is held
    }
    try {
        auto held_b = b.lock();
        throw std::runtime_error("failed inside b");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(a.is_poisoned());
    auto locked_a = a.lock();
    ASSERT_FALSE(locked_a.ok());
    EXPECT_EQ(locked_a.error().message(), "poisoned lock: another task failed inside");
    EXPECT_FALSE(own.is_poisoned());
}
