#include "operations/export_job.hpp"

#include <atomic>
#include <optional>
#include <thread>

#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace glowmere::operations {
namespace {

struct ExportJob {
    std::atomic<bool> cancel{false};
    std::optional<OpResult<exports::ExportStats>> result;
    std::thread thread;

    // The last owner may be the export thread itself (its awaiting task was
    // dropped with the run time): it cannot join itself.
    ~ExportJob() {
        if (!thread.joinable()) return;
        if (thread.get_id() == std::this_thread::get_id())
            thread.detach();
        else
            thread.join();
    }
};

}  // namespace

boost::asio::awaitable<OpResult<exports::ExportStats>> run_export_job(ServicesHandle services,
                                                                      ExportRequest request) {
    auto job = std::make_shared<ExportJob>();
    auto start = [job, services, request = std::move(request)](auto handler) mutable {
        auto work = boost::asio::make_work_guard(boost::asio::get_associated_executor(handler));
        job->thread = std::thread([job, services = std::move(services), request = std::move(request),
                                   handler = std::move(handler), work = std::move(work)]() mutable {
            job->result.emplace(export_sequence(*services, std::move(request), &job->cancel));
            // The awaiting task resumes on its own executor.
            boost::asio::post(std::move(handler));
        });
    };
    co_await boost::asio::async_initiate<const boost::asio::use_awaitable_t<>, void()>(std::move(start),
                                                                                       boost::asio::use_awaitable);
    job->thread.join();  // it has posted its last act
    co_return std::move(*job->result);
}

}  // namespace glowmere::operations
