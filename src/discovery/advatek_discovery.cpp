/*
 * Finds controllers by running two request-and-collect passes side by side and joining their
 * lists. run_advatek_discovery awaits discover_advatek_controllers, which puts both_passes on a
 * strand; each pass opens its own socket, sends, and then lets collect feed parsed replies to a
 * lambda that adds them to the pass's list. A set-up failure ends only the pass it occurs in, and
 * its error travels as a value up to merge_advatek_outcomes. The passes share the request and
 * options, held by both_passes, but no list, buffer or socket.
 */
#include "discovery/advatek_discovery.hpp"

#include <arpa/inet.h>

#include <array>
#include <optional>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/ip/address_v4.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <fmt/format.h>

#include "discovery/discovery_socket.hpp"
#include "util/log.hpp"

namespace glowmere::discovery {

namespace asio = boost::asio;

namespace {

constexpr std::string_view kTarget = "advatek";
constexpr std::size_t kMk12BufferSize = 2048;
constexpr std::size_t kMk3BufferSize = 4096;

// The parse result is not looked at, so the text must be a dotted IPv4 literal; the callers here
// pass a protocol constant. The interface address from the request goes through the tested parse
// in mk3_pass instead.
in_addr ipv4(std::string_view dotted) {
    in_addr a{};
    ::inet_pton(AF_INET, std::string(dotted).c_str(), &a);
    return a;
}

std::vector<SocketStep> mk12_steps(std::uint16_t port) {
    // Address reuse has to be set before the bind to have an effect on it, and sending to a
    // broadcast address needs SO_BROADCAST.
    return {
        {"SO_REUSEADDR failed: ", [](protocol::UdpSocket& s) { return s.set_reuse_address(true); }},
        {"Broadcast activation failed: ", [](protocol::UdpSocket& s) { return s.set_broadcast(true); }},
        {"Non-blocking mode failed: ", [](protocol::UdpSocket& s) { return s.set_non_blocking(); }},
        bind_step(fmt::format("Bind to 0.0.0.0:{} failed: ", port), 0, port),
    };
}

// No broadcast on this one: it speaks multicast through the chosen interface.
std::vector<SocketStep> mk3_steps(std::uint16_t port, in_addr interface_address, std::string bind_ip) {
    // Joining the group on the interface address decides where replies are heard, and the last
    // step decides where the request leaves; without them the system would choose the interface.
    // bind_ip only fills a message, since the bind covers all interfaces.
    return {
        {"SO_REUSEADDR failed: ", [](protocol::UdpSocket& s) { return s.set_reuse_address(true); }},
        {"Non-blocking mode failed: ", [](protocol::UdpSocket& s) { return s.set_non_blocking(); }},
        bind_step(fmt::format("Bind to 0.0.0.0:{} failed: ", port), 0, port),
        {fmt::format("Joining multicast group {} failed: ", protocol::kAdvatekMk3ReplyGroup),
         [interface_address](protocol::UdpSocket& s) {
             return s.join_multicast_group(ipv4(protocol::kAdvatekMk3ReplyGroup), interface_address);
         }},
        {fmt::format("Setting multicast interface {} failed: ", bind_ip),
         [interface_address](protocol::UdpSocket& s) { return s.set_multicast_interface(interface_address); }},
    };
}

// Collects until the deadline. Datagrams from IPv6 senders and those the
// reader refuses are skipped without a word; `add` decides on duplicates.
template <class Read, class Add>
asio::awaitable<void> collect(Udp::socket& socket, std::span<std::uint8_t> buffer, SteadyTime deadline,
                              std::string_view receive_failure, Read read, Add add) {
    // The deadline is a fixed point in time, so a reply does not extend the wait: with 3 seconds
    // to go, a datagram after 2 leaves 1 for the rest.
    for (;;) {
        auto next = receive_until(socket, buffer, deadline);
        ReceiveOutcome outcome = co_await std::move(next);
        if (std::holds_alternative<DeadlineReached>(outcome)) co_return;
        if (const auto* error = std::get_if<boost::system::error_code>(&outcome)) {
            log::warn(kTarget, "{}{}", receive_failure, error_text(*error));
            // Ends the collecting but not the pass: what add has taken so far is still returned as
            // a success.
            co_return;
        }
        const auto& datagram = std::get<Datagram>(outcome);
        if (!datagram.sender.address().is_v4()) continue;
        // Only the bytes of this datagram are passed on; the rest of the buffer may still hold an
        // earlier, longer one.
        auto controller = read(buffer.first(datagram.size), datagram.sender.address().to_string());
        if (controller) add(std::move(*controller));
    }
}

using PassOutcome = util::Result<AdvatekList>;

// Both parameters are references, which a coroutine does not copy into its frame, so the values
// must outlive the pass; both_passes holds them until both passes have ended.
asio::awaitable<PassOutcome> mk12_pass(const DiscoveryRequest& request, const AdvatekDiscoveryOptions& options) {
    auto executor = co_await asio::this_coro::executor;
    auto socket = open_discovery_socket(executor, "Socket creation failed: ", mk12_steps(options.mk12_port),
                                        "Async socket registration failed: ");
    if (!socket) co_return util::Err(std::move(socket).error());

    const auto& datagram = protocol::kAdvatekMk12Request;
    if (request.broadcast_addr) {
        const std::string destination = fmt::format("{}:{}", *request.broadcast_addr, options.mk12_port);
        auto resolving = resolve_destination(*request.broadcast_addr, options.mk12_port);
        auto resolved = co_await std::move(resolving);
        // A failed resolve goes into the same status as a failed send, so one warning covers both,
        // and the pass goes on to the limited broadcast either way.
        util::Status sent = resolved ? util::Ok() : util::Status(util::Err(resolved.error()));
        if (resolved) {
            auto send = send_datagram(*socket, datagram, *resolved);
            sent = co_await std::move(send);
        }
        if (!sent) log::warn(kTarget, "Advatek Mk1/Mk2 send to {} failed: {}", destination, sent.error());
        else log::info(kTarget, "Advatek Mk1/Mk2 discovery sent via {} to {}", request.bind_ip, destination);
    }
    // Always the limited broadcast too; whether it goes out does not matter.
    const Udp::endpoint everyone(asio::ip::address_v4(options.limited_broadcast), options.mk12_port);
    auto send_everyone = send_datagram(*socket, datagram, everyone);
    co_await std::move(send_everyone);

    const SteadyTime deadline = deadline_after(std::chrono::steady_clock::now(), request.timeout_or_default());
    std::array<std::uint8_t, kMk12BufferSize> buffer{};
    AdvatekList found;
    auto collecting =
        collect(*socket, buffer, deadline, "Advatek Mk1/Mk2 receive failed: ", protocol::read_advatek_mk12_reply,
                [&](protocol::AdvatekController c) {
                    // The line is built before c is moved away, and logged only when the
                    // controller was added, so a repeated reply from a listed MAC stays silent.
                    const std::string line = fmt::format("Advatek Mk1/Mk2 controller found: {} ({}) at {}", c.modell,
                                                         c.mac_adresse, c.ip_adresse);
                    if (protocol::add_by_mac(found, std::move(c))) log::info(kTarget, "{}", line);
                });
    co_await std::move(collecting);
    co_return found;
}

asio::awaitable<PassOutcome> mk3_pass(const DiscoveryRequest& request, const AdvatekDiscoveryOptions& options) {
    in_addr interface_address{};
    // inet_pton returns 1 only for a valid address. The test comes before the socket is opened,
    // and a bad address fails this pass alone, since the Mk1/Mk2 pass uses bind_ip only in a log
    // line.
    if (::inet_pton(AF_INET, request.bind_ip.c_str(), &interface_address) != 1)
        co_return util::Err(fmt::format("Invalid interface IP '{}': invalid IPv4 address syntax", request.bind_ip));

    auto executor = co_await asio::this_coro::executor;
    auto socket = open_discovery_socket(
        executor, "Socket creation failed: ", mk3_steps(options.mk3_port, interface_address, request.bind_ip),
        "Async socket registration failed: ");
    if (!socket) co_return util::Err(std::move(socket).error());

    const Udp::endpoint group(asio::ip::make_address_v4(std::string(protocol::kAdvatekMk3RequestGroup)),
                              options.mk3_port);
    const std::string destination = endpoint_text(group);
    auto send = send_datagram(*socket, protocol::kAdvatekMk3Request, group);
    auto sent = co_await std::move(send);
    // A failed send is not a failed pass: it still listens until the deadline and returns its
    // list.
    if (!sent) log::warn(kTarget, "Advatek Mk3 (ADAR) send to {} failed: {}", destination, sent.error());
    else log::info(kTarget, "Advatek Mk3 (ADAR) discovery sent via {} to {}", request.bind_ip, destination);

    const SteadyTime deadline = deadline_after(std::chrono::steady_clock::now(), request.timeout_or_default());
    std::vector<std::uint8_t> buffer(kMk3BufferSize);
    AdvatekList found;
    auto collecting =
        collect(*socket, buffer, deadline, "Advatek Mk3 receive failed: ", protocol::read_advatek_mk3_reply,
                [&](protocol::AdvatekController c) {
                    const std::string line = fmt::format("Advatek Mk3 controller found: {} ('{}') at {}", c.modell,
                                                         c.nickname, c.ip_adresse);
                    if (protocol::add_by_mac_or_address(found, std::move(c))) log::info(kTarget, "{}", line);
                });
    co_await std::move(collecting);
    co_return found;
}

// The awaitable operators and co_spawn hand results through default-made
// values, which a Result is not: the passes write into optionals instead.
asio::awaitable<void> into(std::optional<PassOutcome>& out,
                           asio::awaitable<PassOutcome> (*pass)(const DiscoveryRequest&,
                                                                const AdvatekDiscoveryOptions&),
                           const DiscoveryRequest& request, const AdvatekDiscoveryOptions& options) {
    auto running = pass(request, options);
    out.emplace(co_await std::move(running));
}

asio::awaitable<void> both_passes(DiscoveryRequest request, AdvatekDiscoveryOptions options,
                                  std::optional<PassOutcome>& mk12, std::optional<PassOutcome>& mk3) {
    using namespace asio::experimental::awaitable_operators;
    auto first = into(mk12, mk12_pass, request, options);
    auto second = into(mk3, mk3_pass, request, options);
    // The && operator waits for both and would cancel the other side on an exception. A failing
    // pass returns its error as a value, so the other one keeps its full time.
    auto both = std::move(first) && std::move(second);
    co_await std::move(both);
}

}  // namespace

asio::awaitable<AdvatekPassOutcomes> discover_advatek_controllers(DiscoveryRequest request,
                                                                  AdvatekDiscoveryOptions options) {
    // One strand: the two passes take turns, and their timers and sockets
    // complete and cancel in order.
    auto executor = co_await asio::this_coro::executor;
    std::optional<PassOutcome> mk12, mk3;
    auto body = both_passes(std::move(request), options, mk12, mk3);
    auto run = asio::co_spawn(asio::make_strand(executor), std::move(body), asio::use_awaitable);
    // mk12 and mk3 are locals that the spawned coroutine writes by reference, so this frame has to
    // wait here until it has ended.
    co_await std::move(run);
    // Both optionals hold a value here, since an exception from a pass would have left at the
    // await.
    co_return AdvatekPassOutcomes{std::move(*mk12), std::move(*mk3)};
}

AdvatekList merge_advatek_outcomes(AdvatekPassOutcomes outcomes) {
    AdvatekList merged;
    for (auto* outcome : {&outcomes.mk12, &outcomes.mk3}) {
        if (!*outcome) {
            log::warn(kTarget, "Advatek discovery pass failed: {}", outcome->error());
            continue;
        }
        // The first entry wins: lists A, B and B, C give A, B, C with B as the Mk1/Mk2 pass read
        // it. That pass compares by MAC, so two of its entries with different MACs at one address
        // shrink to the first here.
        for (auto& controller : outcome->value()) protocol::add_by_mac_or_address(merged, std::move(controller));
    }
    return merged;
}

// Failed passes show only in the log: the caller gets an empty list both when nothing answered and
// when both passes failed.
asio::awaitable<AdvatekList> run_advatek_discovery(DiscoveryRequest request, AdvatekDiscoveryOptions options) {
    auto discovering = discover_advatek_controllers(std::move(request), options);
    auto outcomes = co_await std::move(discovering);
    AdvatekList merged = merge_advatek_outcomes(std::move(outcomes));
    log::info(kTarget, "Advatek discovery finished: {} controller(s) found", merged.size());
    co_return merged;
}

}  // namespace glowmere::discovery
