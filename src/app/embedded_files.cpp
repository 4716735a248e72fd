/*
 * Turns a request path into the uncompressed bytes of an embedded file with a content type, or
 * into an error. The constructor indexes the table by key; serve_front_end_file normalises the
 * path and asks get for one candidate key after another, and get has brotli_decompress unpack the
 * entry it finds. The content type follows the key that matched, not the path requested. The
 * object holds only views into the table, so the table must outlive it.
 */
#include "app/embedded_files.hpp"

#include <brotli/decode.h>

#include <array>

#include "util/ascii.hpp"
#include "util/base64.hpp"
#include "util/log.hpp"
#include "util/log_targets.hpp"
#include "util/sha256.hpp"
#include "util/url.hpp"
#include "util/utf8.hpp"

namespace glowmere::app {
namespace {}  // namespace

EmbeddedFiles::EmbeddedFiles(std::span<const EmbeddedFileEntry> entries) : entries_(entries) {
    // emplace keeps the first entry of a repeated key; a later duplicate would still be listed by
    // keys() but never reached by get.
    for (std::size_t i = 0; i < entries_.size(); ++i) index_.emplace(entries_[i].key, i);
}

EmbeddedFiles EmbeddedFiles::builtin() { return EmbeddedFiles(embedded_file_entries()); }

std::optional<std::vector<std::uint8_t>> EmbeddedFiles::get(std::string_view key) const {
    auto it = index_.find(key);
    if (it == index_.end()) return std::nullopt;
    const EmbeddedFileEntry& entry = entries_[it->second];
    return brotli_decompress(std::span(entry.data, entry.size));
}

std::vector<std::string_view> EmbeddedFiles::keys() const {
    std::vector<std::string_view> out;
    for (const auto& e : entries_) out.push_back(e.key);
    return out;
}

std::vector<std::string> EmbeddedFiles::script_digests() const {
    std::vector<std::string> out;
    for (const auto& e : entries_) {
        // The match is case-sensitive and includes the dot, so "/a.mjs" gets no digest. The hash
        // is taken over the uncompressed bytes, because a browser compares the policy with the
        // script it runs.
        if (!e.key.ends_with(".js")) continue;
        auto bytes = get(e.key);
        if (!bytes) continue;
        auto digest = util::sha256(std::span<const std::uint8_t>(*bytes));
        out.push_back("'sha256-" + util::base64_encode(digest) + "'");
    }
    return out;
}

std::optional<std::vector<std::uint8_t>> brotli_decompress(std::span<const std::uint8_t> compressed) {
    constexpr std::size_t kWindow = 4096;
    BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
    if (!state) return std::nullopt;
    std::vector<std::uint8_t> out;
    out.reserve(compressed.size());
    std::array<std::uint8_t, kWindow> buffer;
    std::size_t offset = 0;
    BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT;
    // Each pass offers at most 4096 bytes from offset and an empty output buffer. The decoder
    // moves next_in only past what it used, so unused input is offered again; 10000 bytes, if used
    // up each time, go in as 4096, 4096 and 1808. A full output buffer simply leads to another
    // pass.
    for (;;) {
        std::size_t available_in = std::min(kWindow, compressed.size() - offset);
        const std::uint8_t* next_in = compressed.data() + offset;
        std::size_t available_out = buffer.size();
        std::uint8_t* next_out = buffer.data();
        result = BrotliDecoderDecompressStream(state, &available_in, &next_in, &available_out, &next_out, nullptr);
        offset = static_cast<std::size_t>(next_in - compressed.data());
        out.insert(out.end(), buffer.data(), next_out);
        if (result == BROTLI_DECODER_RESULT_SUCCESS || result == BROTLI_DECODER_RESULT_ERROR) break;
        if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT && offset >= compressed.size()) break;  // ends early
    }
    BrotliDecoderDestroyInstance(state);
    // Output gathered before a failure is dropped, so callers never get part of a file. Empty
    // input ends here too: the decoder asks for more and there is none.
    if (result != BROTLI_DECODER_RESULT_SUCCESS) return std::nullopt;
    return out;
}

std::string_view content_type_for(std::string_view path) {
    struct Type {
        std::string_view extension;
        std::string_view type;
    };
    static constexpr Type kTypes[] = {
        {".html", "text/html"},
        {".htm", "text/html"},
        {".js", "text/javascript"},
        {".mjs", "text/javascript"},
        {".css", "text/css"},
        {".json", "application/json"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".gif", "image/gif"},
        {".webp", "image/webp"},
        {".ico", "image/vnd.microsoft.icon"},
        {".woff", "font/woff"},
        {".woff2", "font/woff2"},
        {".ttf", "font/ttf"},
        {".txt", "text/plain"},
        {".wasm", "application/wasm"},
        {".map", "application/json"},
    };
    // Only the last path segment is searched for a dot, so "/v1.2/readme" has no extension, while
    // "/a/logo.min.SVG" gives ".svg".
    const std::size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return "application/octet-stream";
    const std::string extension = util::ascii_lower(name.substr(dot));
    for (const Type& t : kTypes)
        if (t.extension == extension) return t.type;
    return "application/octet-stream";
}

util::Result<platform::Asset> serve_front_end_file(const EmbeddedFiles& files, std::string_view request_path) {
    // The slash is removed before decoding: "/" becomes "" and then "/index.html", while a final
    // slash written as "%2F" stays in the path.
    if (request_path.ends_with('/')) request_path.remove_suffix(1);
    std::string path = util::utf8_lossy(util::percent_decode(request_path));
    if (path.empty()) path = "/index.html";
    if (path.front() != '/') path.insert(path.begin(), '/');

    // For "/setup" the keys are "/setup", "/setup.html", "/setup/index.html" and "/index.html".
    // Because of the last one, an unknown path such as "/missing.png" is answered with the index
    // page as text/html.
    for (const std::string& key : {path, path + ".html", path + "/index.html", std::string("/index.html")}) {
        auto bytes = files.get(key);
        if (!bytes) continue;
        platform::Asset asset;
        asset.content_type = std::string(content_type_for(key));
        if (key.ends_with(".html")) {
            std::string text =
                util::utf8_lossy(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
            asset.bytes.assign(text.begin(), text.end());
        } else {
            asset.bytes = std::move(*bytes);
        }
        return asset;
    }
    log::error(util::kAppLogTarget, "front-end file not found: {}", path);
    return util::Err("front-end file not found: " + path);
}

}  // namespace glowmere::app
