/*
 * Chooses once, in the constructor, how the descriptor can be written without waiting, then sends
 * lines through `offer`, which relies on `write_some`. The public methods take `mutex_`, and the
 * two private ones count on it being held, as they share `rest_` and the descriptor.
 */
#include "platform/stderr_writer.hpp"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace glowmere::platform {

std::string dropped_lines_text(std::uint64_t count) { return "stderr: " + std::to_string(count) + " lines dropped\n"; }

StderrWriter::StderrWriter(int fd) : fd_(fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return;  // closed: every line counts as dropped
    if (S_ISSOCK(st.st_mode)) {
        kind_ = Kind::Socket;
    } else if (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode)) {
        // Opening the descriptor's path anew gives a file description of our
        // own, whose O_NONBLOCK nobody else sees.
        const std::string path = "/proc/self/fd/" + std::to_string(fd);
        own_ = util::UniqueFd(::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (own_) {
            kind_ = Kind::OwnNonBlocking;
            // From here writes use the new descriptor, which `own_` closes; the caller's `fd` is
            // left alone.
            fd_ = own_.get();
        } else {
            // Without /proc only a descriptor already non-blocking is safe.
            const int flags = ::fcntl(fd, F_GETFL);
            kind_ = flags >= 0 && (flags & O_NONBLOCK) != 0 ? Kind::Plain : Kind::Broken;
        }
    } else {
        kind_ = Kind::Plain;  // a regular file: no reader to wait for
    }
}

long StderrWriter::write_some(std::string_view text) {
    for (;;) {
        ssize_t n = -1;
        switch (kind_) {
            // With MSG_NOSIGNAL a closed peer shows up as an error here instead of a SIGPIPE.
            case Kind::Socket: n = ::send(fd_, text.data(), text.size(), MSG_DONTWAIT | MSG_NOSIGNAL); break;
            case Kind::Plain:
            case Kind::OwnNonBlocking: n = ::write(fd_, text.data(), text.size()); break;
            case Kind::Broken: return -1;
        }
        if (n < 0 && errno == EINTR) continue;
        // Zero counts as failure, so callers get either -1 or at least one byte.
        return n <= 0 ? -1 : static_cast<long>(n);
    }
}

// True once the first byte of `text` is out: if 60 of 100 bytes go, the other 40 wait in `rest_`
// and the line is not counted as dropped. The next call must empty `rest_` first, or two lines
// would run into each other.
bool StderrWriter::offer(std::string_view text) {
    if (!rest_.empty()) {
        const long n = write_some(rest_);
        if (n < 0) return false;
        rest_.erase(0, static_cast<std::size_t>(n));
        if (!rest_.empty()) return false;
    }
    const long n = write_some(text);
    if (n < 0) return false;
    if (static_cast<std::size_t>(n) < text.size()) rest_.assign(text.substr(static_cast<std::size_t>(n)));
    return true;
}

void StderrWriter::write_line(std::string_view line) {
    std::lock_guard lock(mutex_);
    if (dropped_ > 0) {
        // The count goes out before the line, where the gap is. If it cannot, this line joins the
        // count.
        if (!offer(dropped_lines_text(dropped_))) {
            ++dropped_;
            return;
        }
        dropped_ = 0;
    }
    if (!offer(line)) ++dropped_;
}

void StderrWriter::report_dropped() {
    std::lock_guard lock(mutex_);
    if (dropped_ > 0 && offer(dropped_lines_text(dropped_))) dropped_ = 0;
}

std::uint64_t StderrWriter::dropped_lines() {
    std::lock_guard lock(mutex_);
    return dropped_;
}

}  // namespace glowmere::platform
