#pragma once

// Looking up and serving the embedded front-end files. Every look-up
// decompresses afresh; nothing is cached.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/embedded_file_table.hpp"
#include "platform/headless_shell.hpp"
#include "util/result.hpp"

namespace glowmere::app {

class EmbeddedFiles {
public:
    explicit EmbeddedFiles(std::span<const EmbeddedFileEntry> entries);
    // The table compiled into the program.
    static EmbeddedFiles builtin();

    // The file's uncompressed bytes; nothing when no entry has exactly this
    // key or its stream is damaged.
    std::optional<std::vector<std::uint8_t>> get(std::string_view key) const;
    bool contains(std::string_view key) const { return index_.count(key) != 0; }
    // Keys in table order.
    std::vector<std::string_view> keys() const;
    // "'sha256-<base64>'" for every ".js" file, for a content security policy
    // (the configuration sets none, so nothing uses them).
    std::vector<std::string> script_digests() const;

private:
    std::span<const EmbeddedFileEntry> entries_;
    std::unordered_map<std::string_view, std::size_t> index_;
};

// Decompresses one Brotli stream in 4096-byte windows; nothing when the
// stream is damaged or ends early.
std::optional<std::vector<std::uint8_t>> brotli_decompress(std::span<const std::uint8_t> compressed);

// The content type for a file name by its extension.
std::string_view content_type_for(std::string_view path);

// Answers a web-view request for a path of the application's own origin:
// one trailing "/" removed, percent-decoded, "" meaning "/index.html"; then
// the path, the path + ".html", the path + "/index.html", and "/index.html".
// Fails (and logs the path) only when even "/index.html" is missing.
util::Result<platform::Asset> serve_front_end_file(const EmbeddedFiles& files, std::string_view request_path);

}  // namespace glowmere::app
