#include "Concurrency/IoThread.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include <optional>
#include <thread>

namespace korvane {

struct IoThread::Impl {
    boost::asio::io_context context{1};
    std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> guard{context.get_executor()};
    std::thread thread;
};

IoThread::IoThread() : impl_(std::make_unique<Impl>()) {
    impl_->thread = std::thread([impl = impl_.get()] { impl->context.run(); });
}

IoThread::~IoThread() {
    impl_->guard.reset();
    impl_->context.stop();
    impl_->thread.join();
}

boost::asio::io_context& IoThread::context() noexcept { return impl_->context; }

bool IoThread::isCurrent() const noexcept { return impl_->context.get_executor().running_in_this_thread(); }

IoThread& IoThread::shared() {
    // Never destroyed: sockets and timers may still be in use while statics are torn down.
    static IoThread* io = new IoThread();
    return *io;
}

} // namespace korvane
