#include "Concurrency/IoThread.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <chrono>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace korvane {

namespace {

class ContextExecutor final : public Executor {
public:
    explicit ContextExecutor(boost::asio::io_context& context)
        : context_(context) {}
    void post(Job job) override { boost::asio::post(context_, std::move(job)); }
    bool isCurrent() const override { return context_.get_executor().running_in_this_thread(); }

private:
    boost::asio::io_context& context_;
};

// The I/O threads alive. Never destroyed: it is read at exit, after statics may have gone.
struct Registry {
    std::mutex mutex;
    std::vector<IoThread*> threads;
};

Registry& registry() {
    static Registry* threads = new Registry();
    return *threads;
}

} // namespace

struct IoThread::Impl {
    boost::asio::io_context context{1};
    ContextExecutor executor{context};
    std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> guard{
        context.get_executor()};
    std::thread thread;
};

IoThread::IoThread()
    : impl_(std::make_unique<Impl>()) {
    impl_->thread = std::thread([impl = impl_.get()] { impl->context.run(); });
    std::lock_guard lock(registry().mutex);
    registry().threads.push_back(this);
}

IoThread::~IoThread() {
    {
        std::lock_guard lock(registry().mutex);
        std::erase(registry().threads, this);
    }
    impl_->guard.reset();
    // Stop behind what is already queued, not at once: an owner's sockets usually go just before
    // their thread, and the aborted completions they leave are what resumes the tasks that were
    // waiting on them. Stopping at once would drop those and leave the tasks waiting for ever.
    boost::asio::post(impl_->context, [impl = impl_.get()] { impl->context.stop(); });
    impl_->thread.join();
}

boost::asio::io_context& IoThread::context() noexcept {
    return impl_->context;
}

Executor& IoThread::executor() noexcept {
    return impl_->executor;
}

bool IoThread::isCurrent() const noexcept {
    return impl_->context.get_executor().running_in_this_thread();
}

void IoThread::settleAll() noexcept {
    // Held throughout, so that no thread is destroyed while it is waited for.
    std::lock_guard lock(registry().mutex);
    for (IoThread* io : registry().threads) {
        if (io->isCurrent()) {
            return;
        }
    }
    std::vector<std::future<void>> reached;
    for (IoThread* io : registry().threads) {
        auto done = std::make_shared<std::promise<void>>();
        reached.push_back(done->get_future());
        boost::asio::post(io->impl_->context, [done] { done->set_value(); });
    }
    // A bound, not a promise: a thread stuck in a handler must not keep the process from ending.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (auto& future : reached) {
        (void)future.wait_until(deadline);
    }
}

IoThread& IoThread::shared() {
    // Never destroyed: sockets and timers may still be in use while statics are torn down.
    static IoThread* io = new IoThread();
    return *io;
}

} // namespace korvane
