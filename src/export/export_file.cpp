#include "export/export_file.hpp"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include "util/os_error.hpp"

namespace glowmere::exports {

ExportFile::ExportFile(util::PendingFile file)
    : file_(std::move(file)), writer_(std::make_unique<BufferedFileWriter>(file_.fd())) {}

util::Result<ExportFile> ExportFile::create(const std::filesystem::path& target) {
    auto file = util::PendingFile::open(target);
    if (!file) return util::Err(std::move(file).error());
    return ExportFile(std::move(file).value());
}

util::Result<std::uint64_t, CommitError> ExportFile::commit() {
    using Step = CommitError::Step;
    auto failed_flush = [&](std::string text) {
        file_.discard();
        return util::Err(CommitError{Step::Flush, std::move(text)});
    };
    if (auto flushed = writer_->flush(); !flushed) return failed_flush(flushed.error());
    // Caught here rather than inside the rename step: a full disk on a
    // network or copy-on-write file system may only show up at this point.
    if (::fsync(file_.fd()) != 0) return failed_flush(util::os_error_text(errno));
    if (auto replaced = file_.commit(); !replaced) return util::Err(CommitError{Step::Replace, replaced.error()});
    struct stat st {};
    if (::stat(file_.target().c_str(), &st) != 0) return std::uint64_t{0};
    return static_cast<std::uint64_t>(st.st_size);
}

}  // namespace glowmere::exports
