#pragma once

// A mutex that owns the value it protects and remembers when an exception
// left a locked region: such a holder may have left the value half-changed,
// so every later lock() reports the poisoning. Callers decide whether to fail
// (with the error's text behind their own prefix) or to go on with
// into_inner().
//
//     auto locked = state->lock();
//     if (!locked) return Err("Mutex-Sperre fehlgeschlagen: " + locked.error().message());
//     DeviceState& st = **locked;   // held until `locked` goes out of scope

#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <type_traits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "util/result.hpp"

namespace glowmere::util {

inline constexpr std::string_view kPoisonedLockText = "poisoned lock: another task failed inside";
inline constexpr std::string_view kWouldBlockText = "try_lock failed because the operation would block";

// A poison flag several mutexes share: a failure inside any of them poisons
// them all. The application's stores use one, so that splitting them apart
// keeps the one-state meaning of their lock texts.
using SharedPoisonFlag = std::shared_ptr<std::atomic<bool>>;
inline SharedPoisonFlag new_shared_poison_flag() { return std::make_shared<std::atomic<bool>>(false); }

// Constructor tag: the mutex reports and sets `flag` instead of its own.
struct SharePoison {
    SharedPoisonFlag flag;
};

template <class T>
class PoisonableMutex {
public:
    // Access to the value while the lock is held. Releasing it during
    // unwinding from an exception thrown inside the region poisons the mutex.
    class Guard {
    public:
        Guard(Guard&& other) noexcept
            : owner_(std::exchange(other.owner_, nullptr)),
              lock_(std::move(other.lock_)),
              exceptions_at_entry_(other.exceptions_at_entry_) {}
        Guard& operator=(Guard&&) = delete;
        Guard(const Guard&) = delete;
        ~Guard() { unlock(); }

        T& operator*() const { return owner_->value_; }
        T* operator->() const { return &owner_->value_; }
        T& get() const { return owner_->value_; }

        // Releases early; the guard is empty afterwards.
        void unlock() {
            if (!owner_) return;
            if (std::uncaught_exceptions() > exceptions_at_entry_) owner_->poisoned_->store(true);
            lock_.unlock();
            owner_ = nullptr;
        }

    private:
        friend class PoisonableMutex;
        Guard(PoisonableMutex* owner, std::unique_lock<std::mutex> lock)
            : owner_(owner), lock_(std::move(lock)), exceptions_at_entry_(std::uncaught_exceptions()) {}

        PoisonableMutex* owner_;
        std::unique_lock<std::mutex> lock_;
        int exceptions_at_entry_;
    };

    // The lock was taken but is poisoned. Holds the guard, so the lock stays
    // held until the error is dropped or the guard is taken out.
    class PoisonError {
    public:
        explicit PoisonError(Guard guard) : guard_(std::move(guard)) {}
        std::string message() const { return std::string(kPoisonedLockText); }
        Guard into_inner() && { return std::move(guard_); }

    private:
        Guard guard_;
    };

    class TryLockError {
    public:
        explicit TryLockError(std::optional<Guard> poisoned_guard) : guard_(std::move(poisoned_guard)) {}
        bool would_block() const { return !guard_.has_value(); }
        bool poisoned() const { return guard_.has_value(); }
        std::string message() const { return std::string(poisoned() ? kPoisonedLockText : kWouldBlockText); }
        // Only for a poisoned lock.
        Guard into_inner() && { return std::move(*guard_); }

    private:
        std::optional<Guard> guard_;
    };

    using LockResult = Result<Guard, PoisonError>;
    using TryLockResult = Result<Guard, TryLockError>;

    template <class... Args>
    requires(!std::is_same_v<std::remove_cvref_t<Args>, SharePoison> && ...) explicit PoisonableMutex(Args&&... args)
        : value_(std::forward<Args>(args)...) {}
    template <class... Args>
    explicit PoisonableMutex(SharePoison shared, Args&&... args)
        : shared_(std::move(shared.flag)),
          poisoned_(shared_ ? shared_.get() : &own_poison_),
          value_(std::forward<Args>(args)...) {}
    PoisonableMutex(const PoisonableMutex&) = delete;
    PoisonableMutex& operator=(const PoisonableMutex&) = delete;

    LockResult lock() {
        Guard guard(this, std::unique_lock(mutex_));
        if (poisoned_->load()) return Err(PoisonError(std::move(guard)));
        return LockResult(std::move(guard));
    }

    TryLockResult try_lock() {
        std::unique_lock lock(mutex_, std::try_to_lock);
        if (!lock.owns_lock()) return Err(TryLockError(std::nullopt));
        Guard guard(this, std::move(lock));
        if (poisoned_->load()) return Err(TryLockError(std::move(guard)));
        return TryLockResult(std::move(guard));
    }

    // For holders that must go on with the value whatever happened before.
    Guard lock_ignoring_poison() { return Guard(this, std::unique_lock(mutex_)); }

    bool is_poisoned() const { return poisoned_->load(); }

private:
    std::mutex mutex_;
    std::atomic<bool> own_poison_{false};
    SharedPoisonFlag shared_;
    std::atomic<bool>* poisoned_ = &own_poison_;
    T value_;
};

}  // namespace glowmere::util
