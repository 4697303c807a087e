#include "Concurrency/CancellationError.h"
#include "Concurrency/IoThread.h"
#include "Concurrency/TestLoop.h"
#include "Networking/TCPProbe.h"
#include "testing/LoopbackSockets.h"
#include "testing/NetworkNamespace.h"

#include <arpa/inet.h>
#include <cerrno>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace korvane;
using namespace std::chrono_literals;
using korvane::testing::LoopbackSocket;
using korvane::testing::NetworkNamespace;
using korvane::testing::SilentListener;

namespace {

TCPProbeResult probe(TestLoop& loop, IoThread& io, const std::string& host, std::uint16_t port,
                     std::chrono::milliseconds limit) {
    return loop.run(
        [&]() -> Async<TCPProbeResult> { co_return co_await probeTCPConnect(host, port, limit, io); }, 30s);
}

TEST(TCPProbeTests, ReportsTheConnectOutcomeOnLoopback) {
    TestLoop loop;
    IoThread io;

    LoopbackSocket listening;
    ASSERT_EQ(::listen(listening.fd, 4), 0);
    EXPECT_EQ(probe(loop, io, "127.0.0.1", listening.port, 10s).outcome, TCPProbeResult::Outcome::connected);

    // Bound but not listening: the port stays ours, and a SYN to it is answered with a reset.
    LoopbackSocket closed;
    auto refused = probe(loop, io, "127.0.0.1", closed.port, 10s);
    EXPECT_EQ(refused.outcome, TCPProbeResult::Outcome::failed);
    EXPECT_EQ(refused.error, ECONNREFUSED);
    EXPECT_FALSE(refused.description.empty());
}

TEST(TCPProbeTests, SilenceEndsAtTheLimitAndALateRefusalChangesNothing) {
    TestLoop loop;
    IoThread io;
    SilentListener silent;

    auto result = probe(loop, io, "127.0.0.1", silent.listener.port, 50ms);
    EXPECT_EQ(result, (TCPProbeResult{TCPProbeResult::Outcome::timedOut, 0, {}}));

    // The listener goes: a connect still waiting would now be refused. The probe's socket is
    // already closed, and nothing reaches the finished probe.
    silent.listener.close();
    bool drained = false;
    io.executor().post([&] { loop.post([&] { drained = true; }); });
    ASSERT_TRUE(loop.runUntil([&] { return drained; }, 30s));
    EXPECT_EQ(result.outcome, TCPProbeResult::Outcome::timedOut);
}

TEST(TCPProbeTests, CancellingTheWaiterEndsTheProbe) {
    TestLoop loop;
    IoThread io;
    SilentListener silent;

    auto task = spawn(loop, [&]() -> Async<TCPProbeResult> {
        co_return co_await probeTCPConnect("127.0.0.1", silent.listener.port, 1h, io);
    });
    loop.runUntilIdle();
    task.cancel();
    EXPECT_TRUE(isCancellation(loop.failure(task, 30s)));
}

TEST(TCPProbeTests, AHostThatDoesNotResolveIsReportedAsSuch) {
    if (const auto reason = NetworkNamespace::unavailableReason()) {
        GTEST_SKIP() << *reason;
    }
    // Inside a namespace of its own the resolver reaches no name server, so the lookup fails
    // without a query leaving this computer.
    NetworkNamespace space;
    space.run([] {
        TestLoop loop;
        IoThread io;
        auto result = probe(loop, io, "camera.invalid", 443, 30s);
        EXPECT_EQ(result.outcome, TCPProbeResult::Outcome::nameNotResolved);
    });
}

} // namespace
