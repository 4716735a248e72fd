/*
 * Holds one target's IPv4 address and limits how often it is looked up. An attempt is stamped and
 * counted before its outcome is known, so failures are throttled too, and a failed one leaves the
 * earlier address in place.
 */
#include "protocol/endpoint.hpp"

namespace glowmere::protocol {

Endpoint::Endpoint(TargetAddress target, std::shared_ptr<platform::Clock> clock, bool port_required)
    : clock_(std::move(clock)),
      target_(std::move(target)),
      numeric_host_(parse_ipv4(target_.host, 0).ok()),
      port_required_(port_required) {}

bool Endpoint::resolve_now() {
    last_attempt_ = clock_->now();
    ++attempts_;
    if (port_required_ && !target_.port_given) {
        error_ = "invalid socket address";
        return false;
    }
    auto address = resolve_ipv4(target_.host, target_.port);
    if (!address) {
        error_ = address.error();
        return false;
    }
    address_ = *address;
    return true;
}

bool Endpoint::refresh() {
    if (address_ && numeric_host_) return false;  // nothing a lookup could change
    // After an attempt at 10 s, a call at 14 s returns false and one at 15 s looks up again.
    if (last_attempt_ && clock_->now() - *last_attempt_ < kReresolveInterval) return false;
    return resolve_now();
}

}  // namespace glowmere::protocol
