#pragma once

// A sender's target: the "host:port" it was given and the IPv4 address that
// resolves to. Name lookup may block, so it stays off the per-packet path: it
// runs when the sender is made and again after a failure, at most once per
// kReresolveInterval of the injected clock.

#include <netinet/in.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/clock.hpp"
#include "protocol/target_address.hpp"

namespace glowmere::protocol {

inline constexpr std::chrono::seconds kReresolveInterval{5};

class Endpoint {
public:
    // `port_required`: a target without a usable port never resolves
    // ("invalid socket address") instead of taking the default.
    Endpoint(TargetAddress target, std::shared_ptr<platform::Clock> clock, bool port_required = false);

    const TargetAddress& target() const { return target_; }
    const std::optional<sockaddr_in>& address() const { return address_; }
    // Why the last resolution failed.
    const std::string& error() const { return error_; }

    // Resolves now, whatever the throttle says. True when an address was taken.
    bool resolve_now();
    // Resolves again unless the address is settled (a dotted quad that
    // resolved) or the last attempt is too recent. True when an address was taken.
    bool refresh();
    // Lookups tried so far (tests).
    std::uint64_t attempts() const { return attempts_; }

private:
    std::shared_ptr<platform::Clock> clock_;
    TargetAddress target_;
    bool numeric_host_;
    bool port_required_;
    std::optional<sockaddr_in> address_;
    std::string error_;
    std::optional<platform::TimePoint> last_attempt_;
    std::uint64_t attempts_ = 0;
};

}  // namespace glowmere::protocol
