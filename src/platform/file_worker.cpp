/*
 * Runs posted jobs one by one on a single thread that drives an io_context; the work guard keeps
 * that thread waiting while the queue is empty.
 */
#include "platform/file_worker.hpp"

#include <pthread.h>

#include <boost/asio/post.hpp>

namespace glowmere::platform {

FileWorker::FileWorker()
    : work_(boost::asio::make_work_guard(context_)), thread_([this] {
          pthread_setname_np(pthread_self(), "file-io");
          context_.run();
      }) {}

FileWorker::~FileWorker() { stop(); }

void FileWorker::post(std::function<void()> job) { boost::asio::post(context_, std::move(job)); }

void FileWorker::stop() {
    work_.reset();  // run() returns once the queue is empty
    // After the first join the thread is no longer joinable, so a second call does nothing here.
    if (thread_.joinable()) thread_.join();
}

}  // namespace glowmere::platform
