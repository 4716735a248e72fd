#pragma once

// A small blocking HTTP/1.1 client over a raw loopback TCP socket, for tests
// that must send exact bytes (odd headers, pipelined requests) and see the
// answer byte for byte.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace glowmere::testing {

struct HttpAnswer {
    int status = 0;
    std::string head;  // status line and headers, up to the blank line
    std::string body;  // de-chunked
    bool chunked = false;

    // The first header of that name (case-insensitive), without the name.
    std::optional<std::string> header(std::string_view name) const {
        std::size_t pos = head.find("\r\n");
        while (pos != std::string::npos && pos + 2 < head.size()) {
            const std::size_t start = pos + 2;
            const std::size_t end = head.find("\r\n", start);
            const std::string_view line(head.data() + start, (end == std::string::npos ? head.size() : end) - start);
            const auto colon = line.find(':');
            if (colon != std::string_view::npos && colon == name.size()) {
                bool same = true;
                for (std::size_t i = 0; i < colon; ++i)
                    if (std::tolower(static_cast<unsigned char>(line[i])) !=
                        std::tolower(static_cast<unsigned char>(name[i])))
                        same = false;
                if (same) {
                    std::string_view value = line.substr(colon + 1);
                    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
                    return std::string(value);
                }
            }
            pos = end;
        }
        return std::nullopt;
    }
};

class RawHttpClient {
public:
    // `receive_buffer`: the socket's receive buffer in bytes (0: the system's),
    // small to make the server's writes wait for this client's reads.
    explicit RawHttpClient(std::uint16_t port, int receive_buffer = 0) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd_ < 0) throw std::runtime_error("socket");
        if (receive_buffer > 0) ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
            throw std::runtime_error("connect");
    }
    ~RawHttpClient() { close(); }
    RawHttpClient(const RawHttpClient&) = delete;
    RawHttpClient& operator=(const RawHttpClient&) = delete;

    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

    void send(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n <= 0) throw std::runtime_error("send");
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
    }

    // A simple request: "<method> <target> HTTP/1.1", Host 127.0.0.1 and the
    // extra header lines given ("Name: value\r\n" each).
    void send_request(std::string_view method, std::string_view target, std::string_view extra_headers = {}) {
        std::string text;
        text.append(method).append(" ").append(target).append(" HTTP/1.1\r\nHost: 127.0.0.1\r\n");
        text.append(extra_headers).append("\r\n");
        send(text);
    }

    // Reads one answer; none when the peer closed or nothing came in time.
    // `head_only` for answers to HEAD (no body follows the header).
    std::optional<HttpAnswer> read_answer(bool head_only = false, int timeout_ms = 5000) {
        HttpAnswer answer;
        std::size_t head_end;
        while ((head_end = buffer_.find("\r\n\r\n")) == std::string::npos)
            if (!fill(timeout_ms)) return std::nullopt;
        answer.head = buffer_.substr(0, head_end);
        buffer_.erase(0, head_end + 4);
        answer.status = std::stoi(answer.head.substr(9, 3));
        if (head_only) return answer;
        const auto encoding = answer.header("Transfer-Encoding");
        if (encoding && *encoding == "chunked") {
            answer.chunked = true;
            while (true) {
                std::size_t line_end;
                while ((line_end = buffer_.find("\r\n")) == std::string::npos)
                    if (!fill(timeout_ms)) return std::nullopt;
                const std::size_t size = std::stoul(buffer_.substr(0, line_end), nullptr, 16);
                while (buffer_.size() < line_end + 2 + size + 2)
                    if (!fill(timeout_ms)) return std::nullopt;
                answer.body += buffer_.substr(line_end + 2, size);
                buffer_.erase(0, line_end + 2 + size + 2);
                if (size == 0) return answer;
            }
        }
        if (const auto length = answer.header("Content-Length")) {
            const std::size_t size = std::stoul(*length);
            while (buffer_.size() < size)
                if (!fill(timeout_ms)) return std::nullopt;
            answer.body = buffer_.substr(0, size);
            buffer_.erase(0, size);
            return answer;
        }
        while (fill(timeout_ms)) {
        }
        answer.body = std::move(buffer_);
        buffer_.clear();
        return answer;
    }

    // Reads whatever arrives within the time limit (for streamed bodies).
    std::string read_some(int timeout_ms = 5000) {
        if (buffer_.empty()) fill(timeout_ms);
        std::string out = std::move(buffer_);
        buffer_.clear();
        return out;
    }

    // True when the peer closed the connection (within the time limit).
    bool peer_closed(int timeout_ms = 5000) {
        while (fill(timeout_ms)) {
        }
        return eof_;
    }

private:
    bool fill(int timeout_ms) {
        if (eof_) return false;
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, timeout_ms) <= 0) return false;
        char chunk[16384];
        const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
        if (n <= 0) {
            eof_ = true;
            return false;
        }
        buffer_.append(chunk, static_cast<std::size_t>(n));
        return true;
    }

    int fd_ = -1;
    std::string buffer_;
    bool eof_ = false;
};

}  // namespace glowmere::testing
