#pragma once

#include <cstddef>
#include <string_view>
#include <utility>

namespace glowmere::util {

// Owns a POSIX file descriptor and closes it on destruction.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) reset(std::exchange(other.fd_, -1));
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { reset(); }

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    explicit operator bool() const { return valid(); }
    int release() { return std::exchange(fd_, -1); }
    void reset(int fd = -1);
    // Closes now and returns 0 or the errno of close(); the descriptor is gone either way.
    int close();

private:
    int fd_ = -1;
};

// Writes all bytes, repeating short and interrupted writes. Returns 0 or errno.
int write_all(int fd, std::string_view bytes);

}  // namespace glowmere::util
