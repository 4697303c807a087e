#include "Concurrency/CancellationError.h"
#include "Concurrency/TestLoop.h"
#include "Networking/UDPSocket.h"
#include "testing/NetworkNamespace.h"

#include <gtest/gtest.h>

using namespace korvane;
using korvane::testing::NetworkNamespace;

// Addresses that cannot be used: the socket says so instead of opening half-way.
TEST(UDPSocket, RefusesAddressesItCannotUse) {
    EXPECT_THROW(UDPSocket({"not an address", 0}), UDPSocketError);
    EXPECT_THROW(UDPSocket({"::1", 0}), UDPSocketError);
    // 192.0.2.1 (documentation range) is no address of this computer, so nothing may bind to it.
    EXPECT_THROW(UDPSocket({"192.0.2.1", 0}), UDPSocketError);
    UDPSocket socket({"127.0.0.1", 0});
    EXPECT_THROW(socket.joinGroup("127.0.0.1"), UDPSocketError);
    EXPECT_THROW(socket.joinGroup("not a group"), UDPSocketError);
}

// Unicast on the loopback: the receiver learns who sent, answers there, and a receive that waits
// ends with the cancellation of its task, or with an error once the socket is closed.
TEST(UDPSocket, ReceivesWithTheSenderAndEndsWaitsOnCancelAndClose) {
    TestLoop loop;
    UDPSocket asker({"127.0.0.1", 0});
    UDPSocket answerer({"127.0.0.1", 0});
    const UDPEndpoint askerAddress = asker.localEndpoint();
    EXPECT_EQ(askerAddress.address, "127.0.0.1");
    EXPECT_NE(askerAddress.port, 0);

    const std::string question("who\0is there?", 13);
    loop.run([&]() -> Async<void> {
        EXPECT_EQ(co_await asker.send(question, answerer.localEndpoint()), question.size());
        const UDPDatagram asked = co_await answerer.receive();
        EXPECT_EQ(asked.bytes, question);
        EXPECT_EQ(asked.sender, askerAddress);
        co_await answerer.send(std::string(1500, 'x'), asked.sender);
        const UDPDatagram answered = co_await asker.receive();
        EXPECT_EQ(answered.bytes.size(), 1500U);
        EXPECT_EQ(answered.sender, answerer.localEndpoint());
    });

    auto waiting = spawn(loop, [&]() -> Async<UDPDatagram> { co_return co_await asker.receive(); });
    loop.runUntilIdle();
    waiting.cancel();
    EXPECT_THROW(loop.run(waiting), CancellationError);

    auto closed = spawn(loop, [&]() -> Async<UDPDatagram> { co_return co_await answerer.receive(); });
    loop.runUntilIdle();
    answerer.close();
    EXPECT_THROW(loop.run(closed), UDPSocketError);
    EXPECT_THROW(loop.run([&]() -> Async<void> { co_await answerer.send("late", askerAddress); }),
                 UDPSocketError);
}

// Multicast, only inside a network namespace of the test's own: a member of the group receives
// what is sent to the group, with the sender's address, and answers it by unicast.
TEST(UDPSocket, JoinsAGroupAndReceivesWhatIsSentToIt) {
    if (const auto reason = NetworkNamespace::unavailableReason()) {
        GTEST_SKIP() << *reason;
    }
    NetworkNamespace space;
    space.run([] {
        TestLoop loop;
        UDPSocket member({"0.0.0.0", 0});
        member.joinGroup("239.255.255.250");
        UDPSocket outsider({"0.0.0.0", 0});
        const std::uint16_t outsiderPort = outsider.localEndpoint().port;
        loop.run([&]() -> Async<void> {
            co_await outsider.send("to the group", {"239.255.255.250", member.localEndpoint().port});
            const UDPDatagram heard = co_await member.receive();
            EXPECT_EQ(heard.bytes, "to the group");
            EXPECT_EQ(heard.sender.port, outsiderPort);
            co_await member.send("to you", heard.sender);
            const UDPDatagram answer = co_await outsider.receive();
            EXPECT_EQ(answer.bytes, "to you");
            EXPECT_EQ(answer.sender.port, member.localEndpoint().port);
        });
    });
}
