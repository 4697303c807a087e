/*
 * Ends each sleep through a kernel timer of its own, watched by the I/O thread's Asio context.
 * arm() creates and sets the timer on the calling thread, gives the sleeper a disarm hook, then
 * posts the start of the wait. When the timer becomes readable, the handler finishes the sleeper
 * as elapsed; a cancelled sleep has the hook post a cancel of the wait instead. now() reads the
 * clock the timers run on, so a deadline computed from it can be passed to the kernel as an
 * absolute time.
 */
#include "Concurrency/ContinuousClock.h"

#include "Concurrency/IoThread.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/post.hpp>
#include <cerrno>
#include <cstring>
#include <sys/timerfd.h>
#include <system_error>
#include <time.h>
#include <unistd.h>

namespace korvane {

namespace {

struct TimerWait : std::enable_shared_from_this<TimerWait> {
    TimerWait(boost::asio::io_context& context, int fd)
        : descriptor(context, fd) {}
    boost::asio::posix::stream_descriptor descriptor;
};

} // namespace

ContinuousClock::ContinuousClock(IoThread& io)
    : io_(io) {}

Clock::Instant ContinuousClock::now() const {
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return Instant(std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec));
}

ContinuousClock& ContinuousClock::shared() {
    static ContinuousClock* clock = new ContinuousClock(IoThread::shared());
    return *clock;
}

void ContinuousClock::arm(const std::shared_ptr<detail::Sleeper>& sleeper) {
    int fd = timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (fd < 0) {
        throw std::system_error(errno, std::generic_category(), "timerfd_create");
    }
    auto since = sleeper->deadline.time_since_epoch();
    if (since <= Duration::zero()) {
        since = Duration(1); // an all-zero value would disarm the timer
    }
    itimerspec spec{};
    // A deadline 2,500,000,000 ns from the origin gives tv_sec 2 and tv_nsec 500,000,000.
    spec.it_value.tv_sec = std::chrono::duration_cast<std::chrono::seconds>(since).count();
    spec.it_value.tv_nsec = (since % std::chrono::seconds(1)).count();
    if (timerfd_settime(fd, TFD_TIMER_ABSTIME, &spec, nullptr) != 0) {
        // Saved first, as close() may overwrite errno. The descriptor is closed by hand because no
        // TimerWait owns it yet.
        int error = errno;
        ::close(fd);
        throw std::system_error(error, std::generic_category(), "timerfd_settime");
    }
    auto wait = std::make_shared<TimerWait>(io_.context(), fd);
    // Everything that touches the descriptor runs on the I/O thread.
    std::weak_ptr<TimerWait> weakWait = wait;
    // Held weakly, so that a sleeper that outlives its timer does not keep the descriptor open.
    sleeper->setDisarm([weakWait, &context = io_.context()] {
        boost::asio::post(context, [weakWait] {
            if (auto w = weakWait.lock()) {
                w->descriptor.cancel();
            }
        });
    });
    boost::asio::post(io_.context(), [wait, sleeper] {
        // A sleep cancelled before this point never starts its wait. One cancelled later finds the
        // hook already set, and its cancel is queued behind this job.
        if (sleeper->isFinished()) {
            return;
        }
        wait->descriptor.async_wait(boost::asio::posix::stream_descriptor::wait_read,
                                    [wait, sleeper](const boost::system::error_code& error) {
                                        if (!error) {
                                            sleeper->finish(SleepEnd::elapsed);
                                        }
                                    });
    });
}

} // namespace korvane
