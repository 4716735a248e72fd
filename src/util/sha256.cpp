/*
 * Computes SHA-256 digests in one OpenSSL call; the text and hex variants all end in the byte
 * overload.
 */
#include "util/sha256.hpp"

#include <openssl/evp.h>

#include <stdexcept>

#include "util/hex.hpp"

namespace glowmere::util {

Sha256Digest sha256(std::span<const std::uint8_t> bytes) {
    // The array must hold the full 32 bytes, because EVP_Digest writes through the bare pointer.
    Sha256Digest digest{};
    unsigned int length = 0;
    // EVP_Digest only fails on allocation failure inside OpenSSL.
    if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1 ||
        length != digest.size())
        throw std::runtime_error("SHA-256 digest failed");
    return digest;
}

Sha256Digest sha256(std::string_view text) {
    // Hashes the characters' bytes as they stand, embedded NULs included.
    return sha256(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::string sha256_hex(std::span<const std::uint8_t> bytes) { return hex_encode(sha256(bytes)); }

std::string sha256_hex(std::string_view text) { return hex_encode(sha256(text)); }

}  // namespace glowmere::util
