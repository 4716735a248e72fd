/*
 * Follows a front-end file from its compressed entry to the answer for a request. A lookup needs
 * the exact key and decompresses the entry, and a stream that fails to decompress counts as
 * absent. Serving tries variants of the request path and then falls back to /index.html, so it
 * fails only when that is missing too.
 */
#include <gtest/gtest.h>

#include "app/embedded_files.hpp"

using namespace glowmere::app;

namespace {
std::string text(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }
}  // namespace

TEST(EmbeddedFiles, KeysBeginWithASlashAndDecompress) {
    EmbeddedFiles files = EmbeddedFiles::builtin();
    auto keys = files.keys();
    ASSERT_FALSE(keys.empty());
    for (auto key : keys) {
        EXPECT_EQ(key.front(), '/') << key;
        // A value here means the stream decompressed, so this loop tries every built-in entry.
        EXPECT_TRUE(files.get(key).has_value()) << key;
    }
    EXPECT_EQ(text(*files.get("/_app/version.json")), "{\"version\":\"1.0.13\"}\n");
    EXPECT_FALSE(files.get("/INDEX.HTML").has_value());  // byte-for-byte keys
    EXPECT_FALSE(files.get("index.html").has_value());
    EXPECT_TRUE(files.script_digests().empty());  // no scripts of their own in ui/
}

TEST(EmbeddedFiles, ADamagedOrShortStreamIsLikeAMissingFile) {
    auto entries = embedded_file_entries();
    const EmbeddedFileEntry* index = nullptr;
    for (const auto& e : entries)
        if (e.key == "/index.html") index = &e;
    ASSERT_NE(index, nullptr);
    EXPECT_TRUE(brotli_decompress(std::span(index->data, index->size)).has_value());
    EXPECT_FALSE(brotli_decompress(std::span(index->data, index->size / 2)).has_value());
    std::vector<std::uint8_t> damaged(index->data, index->data + index->size);
    // The length stays the same and XOR with a nonzero value changes each byte it touches, so the
    // refusal comes from the damage and not from a short stream.
    for (std::size_t i = 4; i < damaged.size(); i += 7) damaged[i] ^= 0x5a;
    EXPECT_FALSE(brotli_decompress(damaged).has_value());
    // Empty input is a failure, not an empty file.
    EXPECT_FALSE(brotli_decompress({}).has_value());

    // Half a stream under the fallback's own key, and no other entry to serve instead.
    const EmbeddedFileEntry truncated[] = {{"/index.html", index->data, index->size / 2}};
    EmbeddedFiles broken(truncated);
    EXPECT_FALSE(broken.get("/index.html").has_value());
    EXPECT_FALSE(serve_front_end_file(broken, "/").ok());  // even the fallback is missing
}

TEST(EmbeddedFiles, ServingFollowsThePathRules) {
    EmbeddedFiles files = EmbeddedFiles::builtin();
    const std::string index = text(*files.get("/index.html"));
    struct Case {
        const char* request;
        const char* content_type;
        bool is_index;
    };
    const Case cases[] = {
        {"/", "text/html", true},
        {"", "text/html", true},
        {"/index", "text/html", true},       // path + ".html"
        {"/devices/42", "text/html", true},  // a client-side route
        {"/_app/version.json", "application/json", false},
        {"/_app/version.json/", "application/json", false},   // one trailing slash removed
        {"/_app/version%2Ejson", "application/json", false},  // percent-decoded
        {"/logo.svg", "image/svg+xml", false},
    };
    for (const Case& c : cases) {
        auto asset = serve_front_end_file(files, c.request);
        ASSERT_TRUE(asset.ok()) << c.request;
        EXPECT_EQ(asset->content_type, c.content_type) << c.request;
        // Compared both ways: a row marked false also proves that the fallback was not served in
        // place of the file.
        EXPECT_EQ(text(asset->bytes) == index, c.is_index) << c.request;
    }
}

TEST(EmbeddedFiles, ContentTypesByExtension) {
    EXPECT_EQ(content_type_for("/a/b.JS"), "text/javascript");
    EXPECT_EQ(content_type_for("/x.css"), "text/css");
    EXPECT_EQ(content_type_for("/x.woff2"), "font/woff2");
    EXPECT_EQ(content_type_for("/x"), "application/octet-stream");
    // A dot in a folder name does not start an extension.
    EXPECT_EQ(content_type_for("/dir.d/x"), "application/octet-stream");
}
