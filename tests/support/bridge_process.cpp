/*
 * Starts a program with its three standard streams on pipes and exchanges lines of JSON with it.
 * Requests leave through send_line; wait_for_answer sorts what read_message returns into the
 * wanted answer, events_ or stray_, so nothing read on the way is lost. Standard error collects
 * separately in err_text_. wait_exit reaps the process, gathers its remaining error text and
 * stores the status for later calls. The buffers have no lock, so one thread at a time should use
 * an object.
 */
#include "support/bridge_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace glowmere::test {
namespace {

void set_cloexec(int fd) { ::fcntl(fd, F_SETFD, FD_CLOEXEC); }

// Fills the pipe through a second, non-blocking description of its writing
// end, so the program's own standard error stays as blocking as it was.
std::size_t fill_pipe(int write_end) {
    const std::string path = "/proc/self/fd/" + std::to_string(write_end);
    // A dup would share its status flags with write_end; opening the /proc path creates a separate
    // description on Linux.
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("cannot open " + path);
    const std::string chunk(4096, '.');
    std::size_t filled = 0;
    for (;;) {
        const ssize_t n = ::write(fd, chunk.data(), chunk.size());
        if (n > 0) {
            filled += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // Normally EAGAIN: a non-blocking pipe refuses a 4096-byte write that does not fit whole.
        // A pipe of 65536 bytes takes 16 chunks.
        break;
    }
    // Less than a chunk may still fit: fill byte by byte.
    while (::write(fd, ".", 1) == 1) ++filled;
    ::close(fd);
    return filled;
}

}  // namespace

BridgeProcess::BridgeProcess() : BridgeProcess(Options{}) {}

BridgeProcess::BridgeProcess(Options options) {
    ::signal(SIGPIPE, SIG_IGN);
    if (options.before_start) options.before_start(app_dir());
    int in[2], out[2], err[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0 || ::pipe(err) != 0) throw std::runtime_error("pipe failed");
    // If the child inherited in[1], it would hold the writing end of its own standard input, and
    // closing ours would not give it end of input.
    for (int fd : {in[1], out[0], err[0]}) set_cloexec(fd);
    // Helpers the program starts may keep standard error open after it ends.
    ::fcntl(err[0], F_SETFL, ::fcntl(err[0], F_GETFL) | O_NONBLOCK);
    // Must happen before the spawn, while this process still holds err[1].
    if (options.stderr_full) stderr_filling_ = fill_pipe(err[1]);

    std::vector<std::string> argv_text = {options.binary.empty() ? std::string(GLOWMERE_BINARY) : options.binary};
    if (options.stdio) argv_text.push_back("--stdio");
    for (auto& a : options.arguments) argv_text.push_back(a);
    std::vector<char*> argv;
    // Pointers into argv_text: adding to it after this point could move the strings.
    for (auto& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);

    // Later assignments win: the test's own environment, then XDG_DATA_HOME, then
    // options.environment, which can therefore replace even the data directory.
    std::map<std::string, std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string entry(*e);
        // Splits at the first '=', so A=b=c keeps the value b=c.
        auto eq = entry.find('=');
        if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    env["XDG_DATA_HOME"] = data_home_.path().string();
    for (auto& [k, v] : options.environment) env[k] = v;
    std::vector<std::string> env_text;
    for (auto& [k, v] : env) env_text.push_back(k + "=" + v);
    std::vector<char*> envp;
    for (auto& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    if (!options.working_directory.empty())
        posix_spawn_file_actions_addchdir_np(&actions, options.working_directory.c_str());
    // posix_spawn does not search PATH, so the binary has to be given as a path.
    const int rc = posix_spawn(&pid_, argv_text[0].c_str(), &actions, nullptr, argv.data(), envp.data());
    // The child has its own copies by now. Ours of out[1] and err[1] must be closed, or reading
    // would not reach the end when the program exits.
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    if (rc != 0) throw std::runtime_error("could not start " + argv_text[0]);
    stdin_fd_ = in[1];
    stdout_fd_ = out[0];
    stderr_fd_ = err[0];
}

BridgeProcess::~BridgeProcess() {
    if (pid_ > 0 && !exit_status_) {
        if (stdin_fd_ >= 0) ::close(stdin_fd_), stdin_fd_ = -1;
        // Closed standard input lets the program finish by itself; -2 means it is still running
        // after 10 s.
        if (wait_exit(std::chrono::seconds(10)) == -2) {
            ::kill(pid_, SIGKILL);
            int status;
            ::waitpid(pid_, &status, 0);
        }
    }
    for (int fd : {stdin_fd_, stdout_fd_, stderr_fd_})
        if (fd >= 0) ::close(fd);
}

std::string BridgeProcess::read_app_log() const {
    // A log that does not exist gives an empty string.
    std::ifstream in(app_dir() / "app.log", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void BridgeProcess::send_line(std::string_view line) {
    std::string text(line);
    text += '\n';
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        ssize_t n = ::write(stdin_fd_, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            // SIGPIPE is ignored since the constructor, so a program that has gone shows up as a
            // failed write instead of ending the test.
            throw std::runtime_error("the program's standard input is closed");
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

std::optional<nlohmann::json> BridgeProcess::read_message(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // Buffered lines come before the deadline check, because one read may bring several lines
        // or part of one. After {"a":1}, a newline and {"b", the first object is returned and {"b"
        // waits for its rest.
        if (auto nl = out_buffer_.find('\n'); nl != std::string::npos) {
            last_line_ = out_buffer_.substr(0, nl);
            out_buffer_.erase(0, nl + 1);
            return nlohmann::json::parse(last_line_);  // every output line must be JSON
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::nullopt;
        pollfd pfd{stdout_fd_, POLLIN, 0};
        int ready = ::poll(&pfd, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return std::nullopt;
        char chunk[65536];
        ssize_t n = ::read(stdout_fd_, chunk, sizeof chunk);
        // At the end of the output, an unfinished last line stays in the buffer and is not
        // returned.
        if (n <= 0) return std::nullopt;
        out_buffer_.append(chunk, static_cast<std::size_t>(n));
    }
}

nlohmann::json BridgeProcess::wait_for_answer(const nlohmann::json& id) {
    // Answers come in the order the calls end, not the order they were sent:
    // one read while waiting for another id is kept for its own wait.
    for (auto it = stray_.begin(); it != stray_.end(); ++it) {
        if (it->contains("id") && (*it)["id"] == id) {
            nlohmann::json answer = std::move(*it);
            stray_.erase(it);
            return answer;
        }
    }
    for (;;) {
        // The 10 s default applies to each line, so a steady flow of events can make the whole
        // wait longer.
        auto message = read_message();
        if (!message) throw std::runtime_error("no answer for id " + id.dump());
        if (message->contains("event") || message->contains("channel")) {
            events_.push_back(*message);
        } else if (message->contains("id") && (*message)["id"] == id) {
            return *message;
        } else {
            stray_.push_back(*message);
        }
    }
}

nlohmann::json BridgeProcess::call(std::string_view command, const nlohmann::json& args) {
    // call and shell draw from the same counter, so their ids do not collide in stray_.
    const int id = next_id_++;
    nlohmann::json request = {{"id", id}, {"cmd", command}, {"args", args}};
    send_line(request.dump());
    return wait_for_answer(id);
}

nlohmann::json BridgeProcess::shell(nlohmann::json request) {
    const int id = next_id_++;
    // Replaces an id the caller may have set; unlike call, the request's fields are sent as they
    // are, without a cmd and args wrapper.
    request["id"] = id;
    send_line(request.dump());
    return wait_for_answer(id);
}

std::vector<nlohmann::json> BridgeProcess::take_events() { return std::exchange(events_, {}); }
std::vector<nlohmann::json> BridgeProcess::take_stray() { return std::exchange(stray_, {}); }

int BridgeProcess::wait_exit(std::chrono::milliseconds limit) {
    // A pid can be reaped only once, so repeated waits must use the stored status.
    if (exit_status_) return *exit_status_;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int status = 0;
        pid_t r = ::waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            read_stderr();
            // Exit codes are returned as they are, -1 stands for death by a signal, and -2 below
            // for a time limit that ran out.
            exit_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return *exit_status_;
        }
        if (std::chrono::steady_clock::now() >= deadline) return -2;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

int BridgeProcess::close_and_wait(std::chrono::milliseconds limit) {
    if (stdin_fd_ >= 0) ::close(stdin_fd_), stdin_fd_ = -1;
    return wait_exit(limit);
}

int BridgeProcess::signal_and_wait(int signal_number, std::chrono::milliseconds limit) {
    ::kill(pid_, signal_number);
    return wait_exit(limit);
}

bool BridgeProcess::read_stderr() {
    char chunk[4096];
    ssize_t n;
    while ((n = ::read(stderr_fd_, chunk, sizeof chunk)) > 0) err_text_.append(chunk, static_cast<std::size_t>(n));
    // The pipe is non-blocking: 0 is its end, while a negative result usually means there is
    // nothing to read yet.
    const bool ended = n == 0;
    // The filling comes first in the pipe; what the program wrote follows it.
    const std::size_t skip = std::min(stderr_filling_, err_text_.size());
    err_text_.erase(0, skip);
    stderr_filling_ -= skip;
    return ended;
}

// Does not read the pipe itself; wait_exit, drain_stderr or read_stderr_until must have done so.
std::string BridgeProcess::stderr_text() { return err_text_; }

std::string BridgeProcess::read_stderr_until(std::string_view text, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // Searches the whole collected text, so a match split between two reads is found and one that
    // came earlier returns at once.
    while (err_text_.find(text) == std::string::npos) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd pfd{stderr_fd_, POLLIN, 0};
        const int ready = ::poll(&pfd, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        if (read_stderr()) break;  // the end of the pipe
    }
    return err_text_;
}

void BridgeProcess::drain_stderr() { read_stderr(); }

}  // namespace glowmere::test
