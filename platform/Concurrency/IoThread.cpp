#include "Concurrency/IoThread.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <optional>
#include <thread>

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
}

IoThread::~IoThread() {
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

IoThread& IoThread::shared() {
    // Never destroyed: sockets and timers may still be in use while statics are torn down.
    static IoThread* io = new IoThread();
    return *io;
}

} // namespace korvane
