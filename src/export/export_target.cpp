/*
 * Takes an export through size check, file creation, writing and commit, and turns the first
 * failure into the error text it returns; a later step runs only if the earlier ones succeeded.
 */
#include "export/export_target.hpp"

#include "export/export_file.hpp"
#include "export/export_size.hpp"

namespace glowmere::exports {
namespace {

std::string not_created(const std::string& error) { return "Datei konnte nicht erstellt werden: " + error; }

}  // namespace

util::Result<std::uint64_t> write_export_file(const std::filesystem::path& target, std::uint64_t expected_size,
                                              const std::function<util::Status(ByteSink&)>& write,
                                              std::string_view flush_prefix) {
    if (auto fits = check_export_size(target, expected_size); !fits) return util::Err(std::move(fits).error());
    auto file = ExportFile::create(target);
    if (!file) return util::Err(not_created(file.error()));
    if (auto written = write(file->sink()); !written) return util::Err(std::move(written).error());
    auto committed = file->commit();
    if (!committed) {
        // The step tells two failures apart: a flush error gets the caller's prefix, any other one
        // reads as a file that could not be created.
        const CommitError& e = committed.error();
        if (e.step == CommitError::Step::Flush) return util::Err(std::string(flush_prefix) + e.text);
        return util::Err(not_created(e.text));
    }
    return *committed;
}

}  // namespace glowmere::exports
