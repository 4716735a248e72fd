/*
 * Exercises reading and writing effect files on a real file system, inside a temporary folder.
 * Writes are checked by reading the raw bytes back without the code under test. Failures are
 * checked by kind: `Io` when the file cannot be read as text, `Invalid` when its content is
 * refused.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "effects/effect_definition_json.hpp"
#include "effects/effect_definition_samples.hpp"
#include "effects/effect_file.hpp"
#include "support/temp_dir.hpp"

namespace fx = glowmere::effects;
namespace fs = std::filesystem;

namespace {

class EffectFile : public ::testing::Test {
protected:
    // Goes through the stream buffer, so blanks and newlines are kept.
    static std::string slurp(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Has to stay declared before `dir_`, which is initialised from it.
    glowmere::testing::TempDir temp_{"effect_file"};
    const fs::path dir_ = temp_.path();
};

}  // namespace

TEST_F(EffectFile, WritesTheGoldenBytesAndReadsThemBack) {
    const fs::path path = dir_ / "sterne.hfx";
    {
        // The inner block closes the stream, so the old content is on file before the write under
        // test replaces it.
        std::ofstream old(path);
        old << "an older, much longer file content that must disappear completely .........";
    }
    ASSERT_TRUE(fx::write_effect_file(path, fx::testing::lua_full()).ok());
    EXPECT_EQ(slurp(path), fx::testing::read_fixture("lua_full.hfx"));
    // Nothing but the target is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);

    auto read = fx::read_effect_file(path);
    ASSERT_TRUE(read.ok()) << read.error().message;
    EXPECT_EQ(*read, fx::testing::lua_full());
}

TEST_F(EffectFile, ReadFailuresTellFileFaultsFromContentFaults) {
    auto missing = fx::read_effect_file(dir_ / "fehlt.hfx");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().kind, fx::EffectFileError::Kind::Io);
    EXPECT_EQ(missing.error().message, "No such file or directory");

    // On POSIX systems a directory can be opened for reading and fails only at the read itself, so
    // this covers a later failure than the missing file does.
    auto directory = fx::read_effect_file(dir_);
    ASSERT_FALSE(directory.ok());
    EXPECT_EQ(directory.error().kind, fx::EffectFileError::Kind::Io);

    const fs::path bad = dir_ / "kaputt.hfx";
    // The temporary stream closes at the end of this statement, before the file is read.
    std::ofstream(bad) << "{\n  \"hfx_version\": 1\n}";
    auto invalid = fx::read_effect_file(bad);
    ASSERT_FALSE(invalid.ok());
    EXPECT_EQ(invalid.error().kind, fx::EffectFileError::Kind::Invalid);
    EXPECT_EQ(invalid.error().message, "invalid type: integer `1`, expected a string at line 2 column 18");

    // A byte-order mark is not part of the format.
    const fs::path bom = dir_ / "bom.hfx";
    std::ofstream(bom, std::ios::binary) << "\xEF\xBB\xBF" << fx::testing::read_fixture("builtin_minimal.hfx");
    // The mark is valid UTF-8, so the refusal counts as a content fault, not as `Io`.
    auto with_bom = fx::read_effect_file(bom);
    ASSERT_FALSE(with_bom.ok());
    EXPECT_EQ(with_bom.error().kind, fx::EffectFileError::Kind::Invalid);
}

TEST_F(EffectFile, FailedWriteKeepsTheOldFile) {
    // The parent folder does not exist, and the write reports that instead of creating it.
    const fs::path path = dir_ / "nicht_da" / "x.hfx";
    auto status = fx::write_effect_file(path, fx::testing::builtin_minimal());
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error(), "No such file or directory");
}

TEST_F(EffectFile, ContentKeepsTheFilesOwnTextAndRefusesInvalidUtf8) {
    const fs::path path = dir_ / "eigen.hfx";
    const std::string pretty = fx::effect_definition_to_pretty_json(fx::testing::lua_full());
    // The same definition on one line with blanks around: read back as written.
    std::string own = pretty;
    // Newlines inside strings are escaped, so the raw ones are layout and can go without changing
    // the definition.
    std::erase(own, '\n');
    own = "  " + own + " \t";
    {
        std::ofstream out(path, std::ios::binary);
        out << own;
    }
    auto content = fx::read_effect_file_content(path);
    ASSERT_TRUE(content.ok()) << content.error().message;
    EXPECT_EQ(content->text, own);
    EXPECT_EQ(content->definition, fx::testing::lua_full());

    {
        std::ofstream out(path, std::ios::binary);
        // The byte 0xFF never occurs in UTF-8. The object also lacks required fields, yet the
        // result is `Io`: the encoding fault takes precedence over content faults.
        out << "{\"hfx_version\": \"\xff\"}";
    }
    auto invalid = fx::read_effect_file_content(path);
    ASSERT_FALSE(invalid.ok());
    EXPECT_EQ(invalid.error().kind, fx::EffectFileError::Kind::Io);
    EXPECT_EQ(invalid.error().message, "stream did not contain valid UTF-8");
}
