#include "engine/reply_notice.hpp"

#include <algorithm>
#include <optional>

namespace glowmere::engine {

void ReplyNotice::fire() {
    std::vector<Waiter> woken;
    {
        std::lock_guard lock(mutex_);
        if (fired_) return;
        fired_ = true;
        woken.swap(waiters_);
    }
    // Posted outside the lock: a handler's executor may run it at once.
    for (auto& waiter : woken) std::move(waiter.complete)(boost::system::error_code{});
}

bool ReplyNotice::fired() const {
    std::lock_guard lock(mutex_);
    return fired_;
}

void ReplyNotice::cancel(std::uint64_t id) {
    std::optional<Waiter> cancelled;
    {
        std::lock_guard lock(mutex_);
        const auto it = std::find_if(waiters_.begin(), waiters_.end(), [id](const Waiter& w) { return w.id == id; });
        if (it == waiters_.end()) return;  // already fired: its completion is on its way
        cancelled.emplace(std::move(*it));
        waiters_.erase(it);
    }
    std::move(cancelled->complete)(boost::asio::error::operation_aborted);
}

}  // namespace glowmere::engine
