/*
 * Checks that read_audio_file hands back a file's bytes exactly, or an error text when it refuses.
 * The fixture owns a temporary directory, and its write helper creates a file there and returns
 * the path, so the call can go straight into the reader.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "audio/audio_file.hpp"
#include "support/temp_dir.hpp"

namespace glowmere::audio {
namespace {

class AudioFileTest : public ::testing::Test {
protected:
    std::filesystem::path write(const std::string& name, const std::string& bytes) {
        const auto path = dir_ / name;
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before anyone reads it.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    glowmere::testing::TempDir temp_{"glowmere-audiofile"};
    // Initialised from temp_, so it must stay declared below it.
    const std::filesystem::path& dir_ = temp_.path();
};

TEST_F(AudioFileTest, ReturnsTheBytesUnchanged) {
    // The explicit length keeps the zero byte and what follows; without it the string would end
    // after "RIFF".
    const std::string bytes("RIFF\0\x01\x02\xff", 8);
    auto read = read_audio_file(write("a.wav", bytes));
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(std::string(read->begin(), read->end()), bytes);

    auto empty = read_audio_file(write("empty.wav", ""));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
}

TEST_F(AudioFileTest, RefusesWithTheSystemsOrTheLimitsText) {
    EXPECT_EQ(read_audio_file(dir_ / "missing.wav").error(), "No such file or directory");
    EXPECT_EQ(read_audio_file(dir_).error(), "Is a directory");
    const auto fifo = dir_ / "pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(read_audio_file(fifo).error(), "not a regular file");  // without waiting for a writer
    // 1048577 bytes, one over the limit; exactly 1048576 still fits below.
    EXPECT_EQ(read_audio_file(write("big.wav", std::string((1 << 20) + 1, 'x')), 1 << 20).error(),
              "the file is larger than 1 MiB");
    EXPECT_TRUE(read_audio_file(write("fits.wav", std::string(1 << 20, 'x')), 1 << 20));
}

}  // namespace
}  // namespace glowmere::audio
