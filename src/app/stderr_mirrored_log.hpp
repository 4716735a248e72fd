#pragma once

// The log as the program installs it: every record becomes its app.log line,
// and a WARN or ERROR record the same line on standard error too, so that a
// problem shows where the program runs. Standard error never holds up the
// caller (platform/stderr_writer.hpp); the facade's repeat limit applies
// before either.

#include <filesystem>
#include <memory>
#include <string_view>

#include "app/file_logger.hpp"
#include "platform/stderr_writer.hpp"
#include "util/log.hpp"
#include "util/result.hpp"

namespace glowmere::app {

class StderrMirroredLog final : public log::Sink {
public:
    // `file` may be null: then only standard error gets lines.
    StderrMirroredLog(std::shared_ptr<FileLogger> file, std::shared_ptr<platform::StderrWriter> mirror);

    void write(log::Level level, std::string_view target, std::string_view message) override;
    void flush() override;

private:
    std::shared_ptr<FileLogger> file_;
    std::shared_ptr<platform::StderrWriter> mirror_;
};

// Set-up's log step. With a data directory, as init_file_logger, the sink
// mirroring to `mirror` (when given). Without app.log (no data directory, or
// the file cannot be opened) WARN and ERROR lines still reach `mirror`, and
// no panic hook is chained.
void init_program_log(const util::Result<std::filesystem::path>& data_dir,
                      std::shared_ptr<platform::StderrWriter> mirror);

}  // namespace glowmere::app
