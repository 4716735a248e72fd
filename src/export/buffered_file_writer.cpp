#include "export/buffered_file_writer.hpp"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "util/os_error.hpp"
#include "util/unique_fd.hpp"

namespace glowmere::exports {

util::Status BufferedFileWriter::write_through(std::span<const std::uint8_t> bytes) {
    const std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (int error = util::write_all(fd_, view)) return util::Err(util::os_error_text(error));
    on_file_ += bytes.size();
    start_writeback();
    return util::Ok();
}

void BufferedFileWriter::start_writeback() {
    if (on_file_ - written_back_ < kExportWritebackStep) return;
    // Only a hint that starts the disk writes early: whatever fails here, the
    // final fsync reports.
    ::sync_file_range(fd_, static_cast<off_t>(written_back_), static_cast<off_t>(on_file_ - written_back_),
                      SYNC_FILE_RANGE_WRITE);
    written_back_ = on_file_;
}

util::Status BufferedFileWriter::write(std::span<const std::uint8_t> bytes) {
    const std::size_t n = bytes.size();
    // The buffer is filled to the brim before it goes out, so every system
    // call but the last writes a whole buffer; a block at least as large as
    // the buffer that meets an empty one gains nothing from a copy.
    while (!bytes.empty()) {
        if (used_ == 0 && bytes.size() >= kExportBufferSize) {
            if (auto written = write_through(bytes); !written) return written;
            break;
        }
        const std::size_t take = std::min(bytes.size(), kExportBufferSize - used_);
        std::memcpy(buffer_.data() + used_, bytes.data(), take);
        used_ += take;
        bytes = bytes.subspan(take);
        if (used_ == kExportBufferSize)
            if (auto flushed = flush(); !flushed) return flushed;
    }
    size_ += n;
    return util::Ok();
}

util::Status BufferedFileWriter::overwrite(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
    if (offset > size_ || bytes.size() > size_ - offset) return util::Err(util::os_error_text(EINVAL));
    if (auto flushed = flush(); !flushed) return flushed;
    while (!bytes.empty()) {
        const ssize_t n = ::pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(offset));
        if (n < 0) {
            if (errno == EINTR) continue;
            return util::Err(util::os_error_text(errno));
        }
        bytes = bytes.subspan(static_cast<std::size_t>(n));
        offset += static_cast<std::uint64_t>(n);
    }
    return util::Ok();
}

util::Status BufferedFileWriter::flush() {
    if (used_ == 0) return util::Ok();
    const std::size_t pending = used_;
    used_ = 0;  // a failed flush drops the bytes; the export is abandoned anyway
    return write_through(std::span<const std::uint8_t>(buffer_.data(), pending));
}

}  // namespace glowmere::exports
