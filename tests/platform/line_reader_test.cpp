/*
 * Feeds byte chunks to a line reader and checks which lines come out, which are reported as too
 * long and how much memory stays in use. The tests collect both kinds through one pair of
 * callbacks. The same input is cut at several chunk sizes, because the cuts must not change the
 * result.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/line_reader.hpp"

namespace gp = glowmere::platform;

namespace {

struct Collected {
    std::vector<std::string> lines;
    std::vector<std::string> too_long;
    // The callbacks hold a pointer to this object, so it must stay in place while they are in use.
    gp::LineReader::Handler handler() {
        return {[this](std::string_view l) { lines.emplace_back(l); },
                [this](std::string_view p) { too_long.emplace_back(p); }};
    }
};

// Feeds `input` in chunks of `chunk` bytes, then ends the input.
Collected read_in_chunks(std::string_view input, std::size_t chunk, std::size_t cap) {
    gp::LineReader reader(cap);
    Collected got;
    const auto handler = got.handler();
    for (std::size_t at = 0; at < input.size(); at += chunk) reader.feed(input.substr(at, chunk), handler);
    // Delivers a last line that has no line feed.
    reader.finish(handler);
    return got;
}

}  // namespace

// An empty line counts as a line, and a carriage return stays part of its text.
TEST(LineReader, SplitsAtLineFeedsWhateverTheChunkSize) {
    const std::string input = "{\"a\":1}\n\nsecond\r\nlast without feed";
    for (std::size_t chunk : {1u, 2u, 3u, 7u, 64u}) {
        Collected got = read_in_chunks(input, chunk, 100);
        EXPECT_EQ(got.lines, (std::vector<std::string>{"{\"a\":1}", "", "second\r", "last without feed"})) << chunk;
        EXPECT_TRUE(got.too_long.empty());
    }
}

TEST(LineReader, ALineOverTheCapIsReportedOnceWithItsStartAndReadingGoesOn) {
    // cap 8: "12345678" fits, "123456789" does not.
    const std::string input = "12345678\n123456789\n{\"id\":7,\"x\":\"long long long\"}\nok\n123456789";
    for (std::size_t chunk : {1u, 4u, 9u, 1000u}) {
        Collected got = read_in_chunks(input, chunk, 8);
        EXPECT_EQ(got.lines, (std::vector<std::string>{"12345678", "ok"})) << chunk;
        ASSERT_EQ(got.too_long.size(), 3u) << chunk;
        // Compares the first 8 bytes and leaves open how much more of the line is reported.
        EXPECT_EQ(got.too_long[0].substr(0, 8), "12345678");
        EXPECT_EQ(got.too_long[1].substr(0, 8), "{\"id\":7,");
        EXPECT_EQ(got.too_long[2].substr(0, 8), "12345678");  // cut by the end of input
    }
}

TEST(LineReader, MemoryStaysBoundedByTheCapAndIsGivenBackAfterAHugeLine) {
    constexpr std::size_t kCap = 4 * 1024 * 1024;
    gp::LineReader reader(kCap);
    Collected got;
    const auto handler = got.handler();
    const std::string chunk(65536, 'x');
    std::size_t most = 0;
    // 160 chunks of 64 KiB pass the 4 MiB cap at the 65th.
    for (int i = 0; i < 160; ++i) {  // 10 MiB without a line feed
        reader.feed(chunk, handler);
        most = std::max(most, reader.capacity());
    }
    // Leaves room for a buffer that grows by doubling, about 8.1 MiB, yet less than the 10 MiB fed
    // in.
    EXPECT_LE(most, 2 * (kCap + chunk.size()));
    EXPECT_LE(reader.pending(), gp::kTooLongPrefix);
    // "tail" still belongs to the huge line, so it is swallowed without a second report.
    reader.feed("tail\n{\"id\":1}\n", handler);
    EXPECT_EQ(got.too_long.size(), 1u);
    EXPECT_EQ(got.lines, (std::vector<std::string>{"{\"id\":1}"}));
    EXPECT_LE(reader.capacity(), 1024u * 1024u);

    // A long line under the cap is handled whole, then its memory goes too.
    reader.feed(std::string(3 * 1024 * 1024, 'y') + "\n", handler);
    EXPECT_EQ(got.lines.back().size(), 3u * 1024u * 1024u);
    EXPECT_LE(reader.capacity(), 1024u * 1024u);
}
