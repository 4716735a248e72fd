/*
 * Fills buffers with random bytes from OpenSSL and turns its failures into error results.
 */
#include "util/secure_random.hpp"

#include <openssl/err.h>
#include <openssl/rand.h>

#include <climits>
#include <string>

namespace glowmere::util {

Status fill_random(std::span<std::uint8_t> out) {
    // RAND_bytes takes an int length; fill large buffers in pieces.
    std::size_t done = 0;
    while (done < out.size()) {
        // A 3221225472-byte request goes out as 2147483647 and then 1073741825 bytes.
        std::size_t chunk = std::min<std::size_t>(out.size() - done, INT_MAX);
        // On failure, pieces filled earlier stay in the buffer, so callers must not use it.
        if (RAND_bytes(out.data() + done, static_cast<int>(chunk)) != 1) {
            char text[256];
            ERR_error_string_n(ERR_get_error(), text, sizeof text);
            return Err(std::string("random generator failed: ") + text);
        }
        done += chunk;
    }
    return Ok();
}

Result<std::vector<std::uint8_t>> random_bytes(std::size_t count) {
    // A count of 0 succeeds with an empty vector.
    std::vector<std::uint8_t> bytes(count);
    if (auto status = fill_random(bytes); !status) return Err(std::move(status).error());
    return bytes;
}

}  // namespace glowmere::util
