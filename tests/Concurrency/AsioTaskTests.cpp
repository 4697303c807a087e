#include "Concurrency/AsioTask.h"
#include "Concurrency/IoThread.h"
#include "Concurrency/Task.h"
#include "Concurrency/TestLoop.h"

#include <boost/asio/buffer.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>

#include <gtest/gtest.h>

#include <array>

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
        loop.run([&]() -> Async<void> { co_await pair.server.async_read_some(asio::buffer(bytes), useTask); });
        FAIL() << "expected an error";
    } catch (const AsioError& e) {
        EXPECT_EQ(e.code(), asio::error::eof);
    }
}

} // namespace
