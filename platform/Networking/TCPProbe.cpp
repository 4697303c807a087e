/*
 * Finds out whether a TCP port answers by racing a name lookup and connect against a timer on an
 * I/O thread. The calling coroutine posts the start to that thread and suspends. Lookup, connect
 * and timer can each end the attempt, and whichever first takes the stored continuation resumes
 * the coroutine with its outcome. Cancelling the task posts one more ending to the same thread, so
 * the probe's state needs no lock.
 */
#include "Networking/TCPProbe.h"

#include "Concurrency/CancellationCallback.h"
#include "Concurrency/CancellationError.h"
#include "Concurrency/Continuation.h"
#include "Concurrency/IoThread.h"
#include "Concurrency/Task.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <memory>
#include <optional>
#include <utility>

namespace korvane {

namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

// One probe's sockets and its waiter. Everything here runs on the I/O thread, so whichever of
// the connect, the timer or a cancellation gets there first takes the waiter; the others find
// it gone and do nothing.
struct Probe : std::enable_shared_from_this<Probe> {
    explicit Probe(asio::io_context& context)
        : resolver(context)
        , socket(context)
        , timer(context) {}

    tcp::resolver resolver;
    tcp::socket socket;
    asio::steady_timer timer;
    std::optional<Continuation<TCPProbeResult>> waiter;
    bool abandoned = false;

    void start(Continuation<TCPProbeResult> continuation, const std::string& host, std::uint16_t port,
               std::chrono::milliseconds limit) {
        // A cancellation can be posted ahead of the start. It found no waiter to resume then, so
        // this flag is what carries it over; without it the probe would run on for a cancelled
        // task.
        if (abandoned) {
            continuation.resumeThrowing(std::make_exception_ptr(CancellationError()));
            return;
        }
        waiter.emplace(std::move(continuation));
        timer.expires_after(limit);
        // The limit covers the lookup and the connect together. A cancelled wait arrives here with
        // an error and is ignored; one that had already expired still arrives without an error,
        // and `finish` then finds no waiter.
        timer.async_wait([self = shared_from_this()](boost::system::error_code error) {
            if (!error) {
                self->finish({TCPProbeResult::Outcome::timedOut, 0, {}});
            }
        });
        resolver.async_resolve(
            host, std::to_string(port), tcp::resolver::numeric_service,
            [self = shared_from_this()](boost::system::error_code error,
                                        tcp::resolver::results_type results) {
                // The probe may have ended while the lookup ran; going on would open a connection
                // that nobody awaits.
                if (!self->waiter) {
                    return;
                }
                if (error) {
                    self->finish({TCPProbeResult::Outcome::nameNotResolved, 0, error.message()});
                    return;
                }
                self->connect(std::move(results));
            });
    }

    void connect(tcp::resolver::results_type results) {
        // Tries the resolved addresses one after another until one accepts, so an error here means
        // that none did.
        asio::async_connect(
            socket, std::move(results),
            [self = shared_from_this()](boost::system::error_code error, const tcp::endpoint&) {
                if (!self->waiter) {
                    return;
                }
                if (!error) {
                    self->finish({TCPProbeResult::Outcome::connected, 0, {}});
                    return;
                }
                // Values of other error categories are not errnos, so they are reported as 0 with
                // their text alone.
                int code = error.category() == boost::system::system_category() ? error.value() : 0;
                self->finish({TCPProbeResult::Outcome::failed, code, error.message()});
            });
    }

    // Ends the attempt and hands the waiter to the first caller; a later caller gets nothing. The
    // pending handlers still run after the cancels, each keeping the probe alive until then.
    std::optional<Continuation<TCPProbeResult>> takeWaiter() {
        auto taken = std::exchange(waiter, std::nullopt);
        boost::system::error_code ignored;
        timer.cancel();
        resolver.cancel();
        socket.close(ignored);
        return taken;
    }

    void finish(TCPProbeResult result) {
        if (auto continuation = takeWaiter()) {
            continuation->resume(std::move(result));
        }
    }

    void abandon() {
        abandoned = true;
        if (auto continuation = takeWaiter()) {
            continuation->resumeThrowing(std::make_exception_ptr(CancellationError()));
        }
    }
};

} // namespace

Async<TCPProbeResult> probeTCPConnect(std::string host, std::uint16_t port, std::chrono::milliseconds limit) {
    co_return co_await probeTCPConnect(std::move(host), port, limit, IoThread::shared());
}

Async<TCPProbeResult> probeTCPConnect(std::string host, std::uint16_t port, std::chrono::milliseconds limit,
                                      IoThread& io) {
    asio::io_context& context = io.context();
    auto probe = std::make_shared<Probe>(context);
    // Reaches the probe only through a post, because a cancellation may come from another thread.
    CancellationCallback onCancel(currentTask(),
                                  [probe, &context] { asio::post(context, [probe] { probe->abandon(); }); });
    co_return co_await withContinuation<TCPProbeResult>([&](Continuation<TCPProbeResult> continuation) {
        asio::post(context, [probe, continuation, host, port, limit] {
            probe->start(continuation, host, port, limit);
        });
    });
}

} // namespace korvane
