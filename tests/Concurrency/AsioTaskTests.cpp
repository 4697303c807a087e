#include "Concurrency/AsioTask.h"
#include "Concurrency/IoThread.h"
#include "Concurrency/Task.h"
#include "Concurrency/TestLoop.h"

#include <array>
#include <boost/asio/buffer.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/local/stream_protocol.hpp>
#include <boost/asio/write.hpp>
#include <future>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace korvane;
namespace asio = boost::asio;
using asio::ip::tcp;

namespace {

// A connected pair of TCP sockets on 127.0.0.1, owned by an I/O thread of the test's own.
struct LoopbackPair {
    IoThread io;
    tcp::socket client{io.context()};
    tcp::socket server{io.context()};
    LoopbackPair() {
        tcp::acceptor acceptor(io.context(), tcp::endpoint(asio::ip::address_v4::loopback(), 0));
        client.connect(acceptor.local_endpoint());
        acceptor.accept(server);
    }
};

TEST(AsioTaskTest, AReadCompletesOnTheTasksExecutorAndIsCancellable) {
    TestLoop loop;
    LoopbackPair pair;
    std::array<char, 16> bytes{};

    auto reader = spawn(loop, [&]() -> Async<std::string> {
        std::size_t n = co_await pair.server.async_read_some(asio::buffer(bytes), useTask);
        EXPECT_TRUE(loop.isCurrent());
        co_return std::string(bytes.data(), n);
    });
    asio::write(pair.client, asio::buffer(std::string_view("hello")));
    EXPECT_EQ(loop.run(reader), "hello");

    auto blocked = spawn(loop, [&]() -> Async<std::size_t> {
        co_return co_await pair.server.async_read_some(asio::buffer(bytes), useTask);
    });
    loop.runUntilIdle();
    blocked.cancel();
    EXPECT_THROW(loop.run(blocked), CancellationError);
}

TEST(AsioTaskTest, APeerThatClosesGivesAnAsioErrorNotACancellation) {
    TestLoop loop;
    LoopbackPair pair;
    std::array<char, 16> bytes{};
    pair.client.close();
    try {
        loop.run(
            [&]() -> Async<void> { co_await pair.server.async_read_some(asio::buffer(bytes), useTask); });
        FAIL() << "expected an error";
    } catch (const AsioError& e) {
        EXPECT_EQ(e.code(), asio::error::eof);
    }
}

TEST(AsioTaskTest, AReadLeftPendingWhenItsSocketAndThenItsThreadGoAwayStillEnds) {
    // The usual order of an owner's members: the socket goes first, aborting its read, and the
    // I/O thread right after. The abort must reach the task even when the thread is busy then.
    TestLoop loop;
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    auto io = std::make_unique<IoThread>();
    auto socket = std::make_unique<asio::local::stream_protocol::socket>(
        io->context(), asio::local::stream_protocol(), fds[0]);
    std::array<char, 16> bytes{};
    auto reader =
        spawn(loop, [&]() -> Async<void> { co_await socket->async_read_some(asio::buffer(bytes), useTask); });
    loop.runUntilIdle();

    // Hold the I/O thread in a job queued behind the start of the read.
    std::promise<void> started, release;
    asio::post(io->context(), [&] {
        started.set_value();
        release.get_future().wait();
    });
    started.get_future().wait();
    socket.reset(); // the read is aborted; its completion waits behind the busy job
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        release.set_value();
    });
    io.reset();
    releaser.join();
    EXPECT_THROW(loop.run(reader, std::chrono::milliseconds(500)), AsioError);
    ::close(fds[1]);
}

} // namespace
