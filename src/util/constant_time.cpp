/*
 * Settles differing lengths and empty input first, then leaves the bytes to CRYPTO_memcmp; the
 * text overload only views its characters as bytes and takes the same path.
 */
#include "util/constant_time.hpp"

#include <openssl/crypto.h>

namespace glowmere::util {

bool constant_time_equal(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    if (a.size() != b.size()) return false;
    if (a.empty()) return true;
    return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

bool constant_time_equal(std::string_view a, std::string_view b) {
    return constant_time_equal(std::span(reinterpret_cast<const std::uint8_t*>(a.data()), a.size()),
                               std::span(reinterpret_cast<const std::uint8_t*>(b.data()), b.size()));
}

}  // namespace glowmere::util
