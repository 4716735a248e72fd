#pragma once

// Drives the real program through its stdio bridge: starts GLOWMERE_BINARY
// with --stdio (and any further arguments) with its data directory in a fresh
// temporary folder, writes JSON lines to its standard input and reads its
// lines with a time limit. Calls collect the events that arrive before their
// answer.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/temp_dir.hpp"

namespace glowmere::test {

class BridgeProcess {
public:
    struct Options {
        std::string binary;                              // empty: the program under test
        std::vector<std::string> arguments;              // after --stdio
        std::map<std::string, std::string> environment;  // added to (or replacing) the test's own
        bool stdio = true;                               // false: start without --stdio
        std::filesystem::path working_directory;         // empty: the test's own
        // Runs before the program starts, with the application data directory
        // (not created yet), to put settings files in place.
        std::function<void(const std::filesystem::path& app_dir)> before_start;
        // Standard error is a pipe filled to the brim before the program
        // starts, which nobody reads until drain_stderr().
        bool stderr_full = false;
    };

    BridgeProcess();
    explicit BridgeProcess(Options options);
    ~BridgeProcess();  // closes standard input and reaps the process (killed if it hangs)
    BridgeProcess(const BridgeProcess&) = delete;
    BridgeProcess& operator=(const BridgeProcess&) = delete;

    // XDG_DATA_HOME of the process, and its application data directory.
    const std::filesystem::path& data_home() const { return data_home_.path(); }
    std::filesystem::path app_dir() const { return data_home_.path() / "com.harlo.glowmerestudio"; }
    std::string read_app_log() const;

    pid_t pid() const { return pid_; }

    void send_line(std::string_view line);
    // The next output line parsed; nothing when none came in time or the
    // output ended.
    std::optional<nlohmann::json> read_message(std::chrono::milliseconds limit = std::chrono::seconds(10));
    // The text of the line read_message parsed last (member order as sent).
    const std::string& last_line() const { return last_line_; }

    // Sends a call with a fresh id and returns the answer object ({"id","ok"}
    // or {"id","error"}...). Lines read before it that are events are kept.
    nlohmann::json call(std::string_view command, const nlohmann::json& args = nlohmann::json::object());
    // Sends a shell request with a fresh id and returns its answer.
    nlohmann::json shell(nlohmann::json request);
    // The answer with this id, read earlier or now; events and other
    // answers on the way are kept.
    nlohmann::json wait_for_answer(const nlohmann::json& id);

    // Events seen so far, in order; take_events empties the list.
    const std::vector<nlohmann::json>& events() const { return events_; }
    std::vector<nlohmann::json> take_events();
    // Other lines without an id (such as {"error": ...}) seen while waiting.
    std::vector<nlohmann::json> take_stray();

    // Closes standard input and waits for the exit status (-1 when killed by a signal).
    int close_and_wait(std::chrono::milliseconds limit = std::chrono::seconds(20));
    // Sends a signal and waits for the exit status.
    int signal_and_wait(int signal_number, std::chrono::milliseconds limit = std::chrono::seconds(20));
    // Everything the process wrote on standard error (after it ended).
    std::string stderr_text();
    // Reads standard error while the process runs until `text` has come (at
    // most `limit`); everything read so far.
    std::string read_stderr_until(std::string_view text, std::chrono::milliseconds limit = std::chrono::seconds(10));
    // Empties the standard error pipe now, without waiting. The filling of
    // stderr_full is never part of what stderr_text() gives.
    void drain_stderr();

private:
    int wait_exit(std::chrono::milliseconds limit);
    bool read_stderr();  // true at the end of the pipe

    testing::TempDir data_home_{"glowmere-bridge"};
    pid_t pid_ = -1;
    int stdin_fd_ = -1;
    int stdout_fd_ = -1;
    int stderr_fd_ = -1;
    std::size_t stderr_filling_ = 0;  // bytes put into the pipe before the start
    std::string out_buffer_;
    std::string last_line_;
    std::string err_text_;
    std::vector<nlohmann::json> events_;
    std::vector<nlohmann::json> stray_;
    int next_id_ = 1;
    std::optional<int> exit_status_;
};

}  // namespace glowmere::test
