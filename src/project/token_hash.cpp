/*
 * Turns a token into "<salt hex>:<digest hex>" and checks a token against such a text by repeating
 * the digest with the stored salt.
 */
#include "project/token_hash.hpp"

#include <vector>

#include "util/constant_time.hpp"
#include "util/hex.hpp"
#include "util/secure_random.hpp"
#include "util/sha256.hpp"

namespace glowmere::project {
namespace {

// Salt first, then token. Making and verifying share this order; changing it would invalidate the
// hashes already stored.
util::Sha256Digest salted_digest(const std::vector<std::uint8_t>& salt, std::string_view token) {
    std::vector<std::uint8_t> input;
    input.reserve(salt.size() + token.size());
    input.insert(input.end(), salt.begin(), salt.end());
    input.insert(input.end(), token.begin(), token.end());
    return util::sha256(input);
}

}  // namespace

util::Result<std::string> make_token_hash(std::string_view token, std::size_t salt_bytes) {
    auto salt = util::random_bytes(salt_bytes);
    if (!salt) return util::Err(std::move(salt).error());
    const auto digest = salted_digest(*salt, token);
    return util::hex_encode(*salt) + ":" + util::hex_encode(digest);
}

bool verify_token_hash(std::string_view stored, std::string_view token) {
    const auto colon = stored.find(':');
    // A colon at position 0 would mean an empty salt, which is refused like a missing colon.
    if (colon == std::string_view::npos || colon == 0) return false;
    auto salt = util::hex_decode(stored.substr(0, colon));
    auto expected = util::hex_decode(stored.substr(colon + 1));
    // A SHA-256 digest has 32 bytes, so the part after the colon must decode to exactly that.
    if (!salt || !expected || expected->size() != util::Sha256Digest{}.size()) return false;
    const auto digest = salted_digest(*salt, token);
    // Compared in constant time, so the duration does not tell how many leading bytes matched.
    return util::constant_time_equal(digest, *expected);
}

}  // namespace glowmere::project
