/*
 * Tests the HTTP client against an emulated camera: digest counts under load and after a cut
 * connection, certificate pinning, large downloads, leaving a stream, and failures to connect.
 * Most tests build their client with clientOf() and drive it on a TestLoop. The emulator records
 * the requests that reach it, so a test can check what was sent as well as what came back. Errors
 * are compared as CCAPIError values, which failureOf() extracts.
 */
#include "Concurrency/TestLoop.h"
#include "Crypto/Crypto.h"
#include "KorvaneCCAPI/errors/CCAPIError.h"
#include "KorvaneCCAPI/log/CCAPILog.h"
#include "KorvaneCCAPI/transport/CCAPIClient.h"
#include "KorvaneHome/logging/SystemLog.h"
#include "testing/CameraEmulator/CameraEmulator.h"
#include "testing/PeakMemory.h"
#include "testing/TemporaryDirectory.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <vector>

namespace korvane {
namespace {

using namespace std::chrono_literals;
using testing::CameraEmulator;
using testing::DigestVerifier;

// Takes address, port, TLS and credentials from the emulator, so the client always fits the camera
// it is given. Without a pin, the client has no certificate to hold the camera to.
std::shared_ptr<CCAPIClient> clientOf(CameraEmulator& camera, std::optional<std::string> pin = std::nullopt) {
    return CCAPIClient::make({.host = camera.address(),
                              .port = camera.port(),
                              .useTLS = camera.server().isTLS(),
                              .credentials = CCAPICredentials{camera.user(), camera.password()},
                              .certificateSHA256 = std::move(pin)});
}

// Runs the call to its end and returns its CCAPIError, or nullopt if it succeeded. The call's
// result is discarded, and exceptions of other types are not caught here.
template <class F> std::optional<CCAPIError> failureOf(TestLoop& loop, F call) {
    return loop.run(
        [&]() -> Async<std::optional<CCAPIError>> {
            try {
                co_await call();
            } catch (const CCAPIError& error) {
                co_return error;
            }
            co_return std::nullopt;
        },
        30s);
}

TEST(CCAPITransport, TwentyRequestsAtOnceOverTLSEachCarryTheirOwnCount) {
    TestLoop loop;
    CameraEmulator camera({.tls = true});
    auto client = clientOf(camera);
    // One request alone first, so that the client already has the camera's challenge when the
    // twenty start and can sign them from the outset.
    loop.run([&] { return client->getData("ccapi/ver100/deviceinformation"); }, 20s);
    std::vector<Task<std::string>> requests;
    // All twenty are spawned before any is awaited, so they compete for the count.
    for (int i = 0; i < 20; ++i) {
        requests.push_back(
            spawn(loop, [client]() { return client->getData("ccapi/ver100/deviceinformation"); }));
    }
    for (auto& request : requests) {
        EXPECT_NE(loop.run(request, 20s).find("Loopback Camera"), std::string::npos);
    }
    std::set<std::string> counts;
    std::size_t signedSends = 0;
    for (const auto& request : camera.requests()) {
        // The opening request goes out unsigned to fetch the challenge and is skipped here. That
        // leaves 1 signed send from the warm-up and 20 from the batch, 21 in all.
        if (auto authorization = request.header("Authorization")) {
            counts.insert(DigestVerifier::parameters(*authorization)->at("nc"));
            ++signedSends;
        }
    }
    EXPECT_EQ(signedSends, 21u) << "none was refused for its count";
    EXPECT_EQ(counts.size(), signedSends) << "no two sends share a count";
    // With no pin given, the client still records the certificate it met.
    EXPECT_TRUE(client->trustRecord().certificateSHA256.has_value());
}

// A kept-alive connection that the camera cuts under a request (a held poll the camera gives up)
// sees the request sent again on a new connection. Each send is signed anew: the camera refuses
// a count it has seen, and a resent Authorization would cost a new challenge or the request.
TEST(CCAPITransport, ARequestCutOffOnAKeptConnectionIsSentAgainWithTheNextCount) {
    struct Case {
        const char* what;
        bool tls;
        bool streamed; // read as a stream (live view, downloads) rather than whole
    };
    for (const Case& c :
         {Case{"plain", false, false}, Case{"TLS", true, false}, Case{"streamed", false, true}}) {
        SCOPED_TRACE(c.what);
        TestLoop loop;
        CameraEmulator camera({.tls = c.tls});
        auto client = clientOf(camera);
        // Leaves a kept-alive connection and a known challenge behind, so the poll below goes out
        // signed on a connection that is already open.
        loop.run([&] { return client->getData("ccapi/ver100/deviceinformation"); }, 20s);
        // Queued in advance so that the repeated poll has an event to return at once.
        camera.pushEvent(R"({"battery":{"value":"full"}})");
        // Cuts a single poll; the second one gets the emulator's normal answer.
        camera.override("/ccapi/ver110/event/polling",
                        {.kind = CameraEmulator::Override::Kind::reset, .times = 1});

        const std::string event = loop.run(
            [&]() -> Async<std::string> {
                if (!c.streamed) {
                    co_return co_await client->getData("ccapi/ver110/event/polling");
                }
                CCAPIStreamedAnswer answer =
                    co_await client->performStreaming(CCAPIHTTPMethod::get, "ccapi/ver110/event/polling");
                co_return co_await answer.body->readAll();
            },
            20s);
        EXPECT_NE(event.find("full"), std::string::npos) << event;

        std::vector<testing::RecordedRequest> polls;
        for (const auto& request : camera.requests()) {
            if (request.path() == "/ccapi/ver110/event/polling") {
                polls.push_back(request);
            }
        }
        // A send repeated as it was would be a third: refused as a replay, then signed again.
        ASSERT_EQ(polls.size(), 2u) << "the cut send and the one after it";
        // Different connections show that the second send did not reuse the one that was cut.
        EXPECT_NE(polls[0].connectionID, polls[1].connectionID);
        std::vector<std::string> counts, cnonces;
        for (const auto& poll : polls) {
            const auto authorization = poll.header("Authorization");
            ASSERT_TRUE(authorization);
            const auto parameters = DigestVerifier::parameters(*authorization);
            counts.push_back(parameters->at("nc"));
            cnonces.push_back(parameters->at("cnonce"));
        }
        // Compared as strings, which works because a digest count is always eight hex digits:
        // "00000002" sorts before "00000003".
        EXPECT_LT(counts[0], counts[1]) << "the next count";
        EXPECT_NE(cnonces[0], cnonces[1]);
    }
}

TEST(CCAPITransport, ASwappedCertificateIsRefusedBeforeAnyRequest) {
    TestLoop loop;
    // With authentication off, the certificate is the only thing left that can cause a refusal.
    CameraEmulator camera({.tls = true, .authentication = false});
    auto first = clientOf(camera);
    EXPECT_EQ(failureOf(loop, [&] { return first->getData("ccapi/"); }), std::nullopt);
    // The first, unpinned client learns the certificate, and its record becomes the pin for the
    // second.
    const auto pin = first->trustRecord().certificateSHA256;
    const std::size_t before = camera.requests().size();

    camera.replaceCertificate();
    auto pinned = clientOf(camera, pin);
    EXPECT_EQ(failureOf(loop, [&] { return pinned->getData("ccapi/"); }), CCAPIError::notReachable());
    // An unchanged count shows that the connection was given up before a request was sent over it.
    EXPECT_EQ(camera.requests().size(), before);
}

TEST(CCAPITransport, ALargeDownloadArrivesWholeWithoutFillingMemory) {
    testing::TemporaryDirectory card;
    const std::filesystem::path folder = std::filesystem::path(card.path()) / "sd" / "100EMU";
    std::filesystem::create_directories(folder);
    // 200 MiB, over four times the memory growth allowed below, so a download held whole in memory
    // would exceed the limit.
    constexpr std::size_t size = 200u << 20;
    Crypto::SHA256 written;
    {
        // Scoped so that the file is flushed and closed before the emulator serves it.
        std::ofstream out(folder / "MVI_0001.MP4", std::ios::binary);
        std::string block(1 << 20, '\0');
        for (std::size_t at = 0; at < size; at += block.size()) {
            for (std::size_t i = 0; i < block.size(); ++i) {
                // Each byte depends on its position in the whole file: offset 0 gives 0 and offset
                // 1 gives 158. A block that is swapped or repeated therefore changes the hash,
                // which a constant fill would not reveal.
                block[i] = static_cast<char>((at + i) * 2654435761u >> 24);
            }
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
            written.update(block);
        }
    }
    TestLoop loop;
    CameraEmulator camera({.cardFolder = card.path()});
    auto client = clientOf(camera);
    testing::TemporaryDirectory saved;
    const auto destination = std::filesystem::path(saved.path()) / "MVI_0001.MP4";
    // Started only after the file is written and the client exists, so the growth measured is that
    // of the download.
    testing::PeakMemoryWatch memory;
    EXPECT_EQ(failureOf(loop,
                        [&] {
                            return client->download("ccapi/ver100/contents/sd/100EMU/MVI_0001.MP4", {},
                                                    destination);
                        }),
              std::nullopt);
    if (testing::PeakMemoryWatch::isMeaningful) {
        EXPECT_LT(memory.grownBytes(), 48u << 20);
    }
    ASSERT_EQ(std::filesystem::file_size(destination), size);
    Crypto::SHA256 read;
    std::ifstream in(destination, std::ios::binary);
    std::string block(1 << 20, '\0');
    // A short read sets the stream's fail state but still leaves bytes in the block, which
    // gcount() reports; without that second test the tail of a file would be left out of the hash.
    while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0) {
        read.update(std::string_view(block.data(), static_cast<std::size_t>(in.gcount())));
    }
    EXPECT_EQ(read.finish(), written.finish());
}

TEST(CCAPITransport, AConsumerThatLeavesAStreamIsSeenLeavingAtOnce) {
    TestLoop loop;
    CameraEmulator camera({.authentication = false});
    camera.setLiveView({.pictures = {std::string("\xFF\xD8\xFF\xD9", 4)}, .frames = 1});
    auto client = clientOf(camera);
    // The answer is a local of this coroutine, so returning after the first chunk is what lets go
    // of the stream.
    loop.run(
        [&]() -> Async<void> {
            auto answer = co_await client->performStreaming(CCAPIHTTPMethod::get,
                                                            "ccapi/ver110/shooting/liveview/scroll");
            EXPECT_EQ(answer.head.status, 200);
            EXPECT_TRUE(co_await answer.body->nextChunk());
        },
        10s);
    // Two seconds is the bound for "at once".
    EXPECT_TRUE(camera.waitForStreamsLeft(1, 2s));
}

TEST(CCAPITransport, ARefusedPortAndBytesThatAreNoHTTPAreNotReachable) {
    CCAPILog::setLevel(CCAPILogLevel::error);
    SystemLog::CapturingSink sink;
    TestLoop loop;
    CameraEmulator camera({.authentication = false});
    camera.override("/ccapi/ver100/deviceinformation", {.kind = CameraEmulator::Override::Kind::nonHTTP});
    auto client = clientOf(camera);
    EXPECT_EQ(failureOf(loop, [&] { return client->getData("ccapi/ver100/deviceinformation"); }),
              CCAPIError::notReachable());
    // Port 1 on the loopback address, where nothing is expected to listen, stands for a camera
    // that is switched off.
    auto switchedOff = CCAPIClient::make({.host = "127.0.0.1", .port = 1});
    EXPECT_EQ(failureOf(loop, [&] { return switchedOff->getData("ccapi/"); }), CCAPIError::notReachable());
    // An IPv6 host makes a URL: the request goes out and finds nothing listening.
    auto onIPv6 = CCAPIClient::make({.host = "::1", .port = 1});
    EXPECT_EQ(failureOf(loop, [&] { return onIPv6->getData("ccapi/"); }), CCAPIError::notReachable());
    CCAPILog::setLevel(CCAPILogLevel::off);
    const auto entries = sink.entries();
    // One entry for each failed call, in the order of the calls; the indexes below rely on it.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].text, "\u2190 non-HTTP response for GET " + camera.baseURL() +
                                   "/ccapi/ver100/deviceinformation \u2192 notReachable");
    EXPECT_TRUE(entries[1].text.starts_with(
        "send FAILED GET http://127.0.0.1:1/ccapi/ \u2192 notReachable; domain=URLError code=-1004 desc="))
        << entries[1].text;
    // The host was given as ::1, and the brackets a URL needs around it have been added.
    EXPECT_TRUE(entries[2].text.starts_with("send FAILED GET http://[::1]:1/ccapi/ \u2192 notReachable"))
        << entries[2].text;
}

} // namespace
} // namespace korvane
