#pragma once

// The thread that does the file work of commands (projects, presets, the
// script library, the log file): one named "file-io" thread running the jobs
// in the order they were posted. File operations can wait on a slow or stuck
// disk; on this thread they keep the bridge's input reading and every other
// command going.

#include <functional>
#include <thread>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

namespace glowmere::platform {

class FileWorker {
public:
    FileWorker();
    ~FileWorker();  // stop()
    FileWorker(const FileWorker&) = delete;
    FileWorker& operator=(const FileWorker&) = delete;

    boost::asio::any_io_executor executor() { return context_.get_executor(); }

    // Runs `job` on the worker after every job posted before it.
    void post(std::function<void()> job);

    // Runs the jobs already posted, then ends the thread. Idempotent.
    void stop();

private:
    boost::asio::io_context context_;
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_;
    std::thread thread_;
};

}  // namespace glowmere::platform
