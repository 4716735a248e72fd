// libFuzzer target: the OSC decoder on arbitrary datagrams. It must refuse or
// decode without reading outside the bytes, and every text and blob it hands
// out must lie inside them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <variant>

#include "protocol/osc_packet.hpp"

namespace {

using namespace glowmere::protocol;

// The datagram as a half-open range: end is one past the last byte, so a view may finish exactly
// there.
struct Bounds {
    const std::uint8_t* begin;
    const std::uint8_t* end;
    void check(const void* p, std::size_t n) const {
        const auto* b = static_cast<const std::uint8_t*>(p);
        // An empty view may carry any pointer, null included, so it passes before the pointers are
        // compared.
        if (n == 0) return;
        // In a 16-byte datagram, 4 bytes at offset 12 end at 16 and pass, while 4 bytes at offset
        // 13 end at 17 and abort.
        if (b < begin || b + n > end) std::abort();
    }
};

void check_argument(const OscArgument& argument, const Bounds& bounds) {
    if (const auto* s = std::get_if<OscString>(&argument)) bounds.check(s->text.data(), s->text.size());
    if (const auto* s = std::get_if<OscSymbol>(&argument)) bounds.check(s->text.data(), s->text.size());
    if (const auto* b = std::get_if<OscBlob>(&argument)) bounds.check(b->bytes.data(), b->bytes.size());
    // Arrays hold arguments, so the check recurses into them; kinds that match no branch carry
    // nothing to check.
    if (const auto* a = std::get_if<OscArray>(&argument))
        for (const auto& item : a->items) check_argument(item, bounds);
}

void check_packet(const OscPacket& packet, const Bounds& bounds) {
    if (const auto* message = std::get_if<OscMessage>(&packet)) {
        bounds.check(message->address.data(), message->address.size());
        // Emptiness is tested first because front() on an empty view is undefined.
        if (message->address.empty() || message->address.front() != '/') std::abort();
        for (const auto& argument : message->arguments) check_argument(argument, bounds);
        return;
    }
    // Elements are packets themselves, so nested bundles recurse until messages are reached.
    for (const auto& element : std::get<OscBundle>(packet).elements) check_packet(element, bounds);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto packet = decode_osc_packet(std::span<const std::uint8_t>(data, size));
    if (!packet.ok()) {
        if (packet.error().empty()) std::abort();
        return 0;
    }
    check_packet(*packet, Bounds{data, data + size});
    return 0;
}
