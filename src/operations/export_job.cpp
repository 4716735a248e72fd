#include "operations/export_job.hpp"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "export/frame_source.hpp"
#include "platform/subsystems.hpp"

namespace glowmere::operations {
namespace {

struct ExportJob {
    std::atomic<bool> cancel{false};
    std::optional<OpResult<exports::ExportStats>> result;
    std::thread thread;
    std::mutex mutex;
    std::condition_variable ended;
    bool finished = false;

    // The application is stopping: the export is called off at its next
    // frame (its temporary file removed) and waited for.
    void stop() {
        cancel = true;
        std::unique_lock lock(mutex);
        ended.wait(lock, [this] { return finished; });
    }

    // The last owner may be the export thread itself (its awaiting task was
    // dropped with the run time): it cannot join itself.
    ~ExportJob() {
        if (!thread.joinable()) return;
        if (thread.get_id() == std::this_thread::get_id()) thread.detach();
        else thread.join();
    }
};

// Keeps the job known to the application until the awaiting task is done
// with it, however it ends.
struct Registration {
    std::shared_ptr<platform::Subsystems> subsystems;
    std::optional<platform::Subsystems::Id> id;
    ~Registration() {
        if (subsystems && id) subsystems->remove(*id);
    }
};

}  // namespace

boost::asio::awaitable<OpResult<exports::ExportStats>> run_export_job(ServicesHandle services, ExportRequest request) {
    auto job = std::make_shared<ExportJob>();
    // The application ends a running export before it stops the task pool.
    Registration registration{services->subsystems, std::nullopt};
    if (registration.subsystems) {
        registration.id = registration.subsystems->add("export", [job] { job->stop(); });
        if (!registration.id) co_return op_err(ErrorKind::Refused, exports::kExportCancelled);  // already stopping
    }
    auto start = [job, services, request = std::move(request)](auto handler) mutable {
        auto work = boost::asio::make_work_guard(boost::asio::get_associated_executor(handler));
        // Without a thread there is nothing for the application to wait for.
        struct Unstarted {
            ExportJob& job;
            bool started = false;
            ~Unstarted() {
                if (started) return;
                std::lock_guard lock(job.mutex);
                job.finished = true;
            }
        } unstarted{*job};
        // The handle is stored under the job's lock, and the thread takes that
        // lock before it wakes the awaiting task: an export that ends at once
        // cannot resume its awaiter (which joins the handle) before the handle
        // is in place.
        std::lock_guard starting(job->mutex);
        job->thread = std::thread([job, services = std::move(services), request = std::move(request),
                                   handler = std::move(handler), work = std::move(work)]() mutable {
            job->result.emplace(export_sequence(*services, std::move(request), &job->cancel));
            {
                std::lock_guard lock(job->mutex);
                job->finished = true;
            }
            job->ended.notify_all();
            // The awaiting task resumes on its own executor.
            boost::asio::post(std::move(handler));
        });
        unstarted.started = true;
    };
    co_await boost::asio::async_initiate<const boost::asio::use_awaitable_t<>, void()>(std::move(start),
                                                                                       boost::asio::use_awaitable);
    job->thread.join();  // it has posted its last act
    co_return std::move(*job->result);
}

}  // namespace glowmere::operations
