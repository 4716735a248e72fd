#pragma once

// How one packet's send fared, kept small and allocation-free: the text is built
// only when a failure is actually logged.

#include <cstdint>

namespace glowmere::protocol {

enum class SendFailure : std::uint8_t {
    None,
    InvalidUniverse,  // Art-Net port-address above 32767
    Unresolved,       // the target has no usable address (see the sender's resolve error)
    Socket,           // the socket call failed; os_error holds errno
};

struct PacketSendStatus {
    SendFailure failure = SendFailure::None;
    int os_error = 0;

    bool ok() const { return failure == SendFailure::None; }
    explicit operator bool() const { return ok(); }
};

}  // namespace glowmere::protocol
