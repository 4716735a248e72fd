#pragma once

// The file an export writes: a temporary file next to the target behind a
// write buffer, renamed over the target only when every byte is on disk.
// A failed or abandoned export leaves the previous file untouched and no
// partial file behind.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "export/buffered_file_writer.hpp"
#include "util/atomic_file.hpp"
#include "util/result.hpp"

namespace glowmere::exports {

struct CommitError {
    enum class Step : std::uint8_t { Flush, Replace };
    Step step = Step::Flush;
    std::string text;  // the operating system's text
};

class ExportFile {
public:
    // The error is the operating system's text (a missing folder, no permission).
    static util::Result<ExportFile> create(const std::filesystem::path& target);

    ByteSink& sink() { return *writer_; }

    // Flushes the buffer and the file to disk (Step::Flush), then renames it
    // over the target (Step::Replace). Returns the size the file system
    // reports for the target afterwards, 0 when it cannot be read. A failure
    // removes the temporary file at once.
    util::Result<std::uint64_t, CommitError> commit();

private:
    explicit ExportFile(util::PendingFile file);

    util::PendingFile file_;
    std::unique_ptr<BufferedFileWriter> writer_;  // stable address across moves
};

}  // namespace glowmere::exports
