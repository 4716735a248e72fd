// seeds: fuzz/text_codecs
// The small readers of outside text: URLs and file URLs, deep-link payloads,
// base64 and hex, target addresses, front-end asset paths, and the RFC 3339
// writer for any time stamp.
#include <regex>

#include "app/deep_link.hpp"
#include "app/embedded_files.hpp"
#include "app/run_events.hpp"
#include "fuzz_support.hpp"
#include "protocol/target_address.hpp"
#include "util/base64.hpp"
#include "util/hex.hpp"
#include "util/rfc3339.hpp"
#include "util/url.hpp"

using namespace glowmere;

namespace {

void url(std::string_view text) {
    auto parsed = util::parse_url(text);
    if (parsed) {
        // A serialised URL is a fixed point of the parser.
        const std::string serialized = parsed->serialize();
        auto again = util::parse_url(serialized);
        fuzz::check(again.ok());
        // The two serialised forms are compared, not the input, which may be spelled differently
        // and still parse.
        fuzz::check(again->serialize() == serialized);
    }
    // This runs whether or not the text parsed as a URL. A NUL inside a path would cut it short in
    // C file calls.
    if (auto path = app::file_url_to_path(text)) fuzz::check(path->find('\0') == std::string::npos);
}

// Encoding arbitrary bytes must be reversible, so those results are checked; decoding the raw text
// may fail, so its results are dropped.
void codecs(std::string_view text) {
    const std::string encoded = util::base64_encode(text);
    auto decoded = util::base64_decode(encoded);
    fuzz::check(decoded.ok() &&
                std::string_view(reinterpret_cast<const char*>(decoded->data()), decoded->size()) == text);
    (void)util::base64_decode(text);
    const std::string hex = util::hex_encode(text);
    auto back = util::hex_decode(hex);
    fuzz::check(back.ok() && back->size() == text.size());
    (void)util::hex_decode(text);
}

void target(std::string_view text) {
    auto split = protocol::split_target_key(text, protocol::kArtNetPort);
    (void)protocol::parse_ipv4(split.host, split.port);
    (void)split.key();
}

void asset(std::string_view text) {
    // Built on the first call and reused for every later input.
    static const app::EmbeddedFiles files = app::EmbeddedFiles::builtin();
    (void)app::serve_front_end_file(files, text);
}

void rfc3339(std::string_view text) {
    std::int64_t seconds = 0;
    std::uint32_t nanos = 0;
    // Up to eight bytes form the seconds, highest byte first, and the next four the nanoseconds; a
    // short input leaves the rest out, and an empty one gives zero for both.
    for (std::size_t i = 0; i < text.size() && i < 8; ++i)
        seconds = (seconds << 8) | static_cast<unsigned char>(text[i]);
    for (std::size_t i = 8; i < text.size() && i < 12; ++i) nanos = (nanos << 8) | static_cast<unsigned char>(text[i]);
    // Years 0..9999 only: the stored form has four digits.
    constexpr std::int64_t kMin = -62167219200, kMax = 253402300799;
    // The unsigned remainder is never negative, so any bit pattern lands in kMin..kMax: 0 becomes
    // kMin, and 62167219200 becomes 0, the Unix epoch.
    seconds = kMin + static_cast<std::int64_t>(static_cast<std::uint64_t>(seconds) %
                                               static_cast<std::uint64_t>(kMax - kMin + 1));
    static const std::regex form(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{3}|\.\d{6}|\.\d{9})?\+00:00)");
    // The remainder keeps the nanoseconds below one second; the fraction must then have three, six
    // or nine digits, or be absent.
    fuzz::check(std::regex_match(util::format_rfc3339_utc(seconds, nanos % 1000000000u), form));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The letter 'h' is 104, and 104 % 6 is 2, so it picks the codecs and is dropped from their
    // text; a leading '[' picks the URL reader and stays in it.
    const auto [which, text] = fuzz::select(fuzz::as_text(data, size), 6);
    switch (which) {
        case 0: (void)app::parse_deep_link_payload(text); break;
        case 1: url(text); break;
        case 2: codecs(text); break;
        case 3: target(text); break;
        case 4: asset(text); break;
        default: rfc3339(text); break;
    }
    return 0;
}
