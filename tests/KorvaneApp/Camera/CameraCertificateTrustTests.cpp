/*
 * Checks how a camera's TLS certificate is pinned on first use, compared on later connects and
 * replaced after the user's consent. The first tests call the pin helpers directly around a
 * CCAPIClient: the stored pin goes into the options, the client connects, and then either the
 * failure is interpreted or the certificate is kept. The fixture's tests run the same rules
 * through a CameraService session and watch its published states. Throughout, the pin store and
 * the emulator's request count serve as evidence that a refusal changed nothing and came before
 * any request.
 */
#include "CameraTestSupport.h"
#include "Concurrency/ManualClock.h"
#include "Concurrency/TestLoop.h"
#include "KorvaneApp/Camera/CCAPICameraClient.h"
#include "KorvaneApp/Camera/CameraCertificateTrust.h"
#include "KorvaneApp/Camera/CameraService.h"
#include "KorvaneCCAPI/errors/CCAPIError.h"
#include "KorvaneCCAPI/transport/CCAPIClient.h"
#include "KorvaneDesktop/CameraCertificatePins.h"
#include "KorvaneHome/logging/MemoryLogDestination.h"
#include "testing/CameraEmulator/CameraEmulator.h"
#include "testing/TemporaryDirectory.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace korvane {
namespace {

using namespace std::chrono_literals;

TEST(CameraCertificateTrust, TheFirstCertificateIsPinnedAndAChangedOneIsRefusedBeforeAnyRequest) {
    TestLoop loop;
    testing::CameraEmulator camera({.tls = true, .authentication = false});
    testing::TemporaryDirectory folder;
    const CameraCertificatePins pins(folder / "camera-certificates.json");
    const std::string id = CameraCertificatePins::connectionID(camera.address(), camera.port());
    const CCAPIClientOptions options{.host = camera.address(), .port = camera.port(), .useTLS = true};
    // One connect with the pins: the error it ends with (as the pins see it), or none.
    const auto connect = [&]() -> std::exception_ptr {
        // Read from the store on every call, so a pin kept or dropped by one connect takes effect
        // in the next.
        const auto pinned = withCertificatePin(options, pins);
        auto client = CCAPIClient::make(pinned, loop);
        if (auto failure = loop.failure(client->connect(), 20s)) {
            // Needs the options and the client of this very attempt: the pin that was expected
            // comes from the one, what the camera offered from the other.
            return certificateFailure(pinned, *client, failure);
        }
        keepCertificatePin(pinned, *client, pins);
        return nullptr;
    };

    EXPECT_EQ(connect(), nullptr);
    const auto first = pins.pin(id);
    ASSERT_TRUE(first) << "the first connect over TLS pins the certificate";
    EXPECT_EQ(connect(), nullptr) << "the pinned certificate is accepted";
    EXPECT_EQ(pins.pin(id), first);

    camera.replaceCertificate();
    // Taken after the two accepted connects, so that an equal count later means the refused one
    // sent nothing.
    const std::size_t requestsBefore = camera.requests().size();
    const auto failure = connect();
    ASSERT_NE(failure, nullptr);
    try {
        std::rethrow_exception(failure);
    } catch (const CameraCertificateChangedError& error) {
        EXPECT_NE(std::string(error.what()).find("certificate has changed"), std::string::npos);
        ASSERT_TRUE(error.change());
        EXPECT_EQ(error.change()->host, camera.address());
        EXPECT_EQ(error.change()->port, camera.port());
        EXPECT_EQ(error.change()->pinned, *first);
        // A SHA-256 digest is 32 bytes, written as 64 hex digits.
        EXPECT_EQ(error.change()->offered.size(), 64u);
        EXPECT_NE(error.change()->offered, *first);
    } catch (const std::exception& other) {
        ADD_FAILURE() << "not a changed certificate: " << other.what();
    }
    EXPECT_EQ(camera.requests().size(), requestsBefore) << "no request reached the camera";
    EXPECT_EQ(pins.pin(id), first) << "a refused certificate is not pinned";

    // With no pin stored, the next connect counts as a first one again and pins whatever
    // certificate it meets.
    pins.drop(id);
    EXPECT_EQ(connect(), nullptr) << "once forgotten, the new certificate is accepted";
    ASSERT_TRUE(pins.pin(id));
    EXPECT_NE(pins.pin(id), first);
}

TEST(CameraCertificateTrust, AConnectFailingAfterThePinnedHandshakeIsNoCertificateChange) {
    TestLoop loop;
    testing::CameraEmulator camera({.tls = true, .authentication = false});
    testing::TemporaryDirectory folder;
    const CameraCertificatePins pins(folder / "camera-certificates.json");
    const CCAPIClientOptions options{.host = camera.address(), .port = camera.port(), .useTLS = true};
    // This client carries no pin. Its successful connect supplies the certificate that the second
    // client is then held to.
    auto first = CCAPIClient::make(options, loop);
    ASSERT_EQ(loop.failure(first->connect(), 20s), nullptr);
    keepCertificatePin(options, *first, pins);

    // The certificate stays the same and the resets hit the requests, so the handshake matches the
    // pin and the connect fails only afterwards.
    camera.override("/ccapi/ver100/topurlfordev", {.kind = testing::CameraEmulator::Override::Kind::reset});
    camera.override("/ccapi/", {.kind = testing::CameraEmulator::Override::Kind::reset});
    const auto pinnedOptions = withCertificatePin(options, pins);
    auto pinned = CCAPIClient::make(pinnedOptions, loop);
    // The connect runs to its end while the arguments are evaluated, so certificateFailure sees
    // the client as the failed attempt left it.
    const auto failure = certificateFailure(pinnedOptions, *pinned, loop.failure(pinned->connect(), 20s));
    ASSERT_NE(failure, nullptr);
    EXPECT_THROW(std::rethrow_exception(failure), CCAPIError) << "the transport's own failure passes through";
}

// A session over the emulator on TLS whose clients keep to the pins and which pins what the user
// trusts; the states it publishes are kept.
class PinnedCameraSession : public ::testing::Test {
protected:
    PinnedCameraSession() {
        camera.setEndpoints(testing::CameraEmulator::defaultEndpoints());
        // Both lambdas hold their own copy of the pins. What they store must be visible through
        // the fixture's `pins`, which the tests read, since all copies use the one file.
        auto dependencies = testing::sessionDependencies(
            [pins = pins](const CameraClientOptions& options) { return makeClient(options, pins); }, clock);
        // The parameter `camera` hides the fixture's emulator here: it is the connection's ID, the
        // key under which the pin is stored.
        dependencies.trustCertificate = [pins = pins](const std::string& camera, const std::string& sha256) {
            pins.store(camera, sha256);
        };
        service = CameraService::make(CameraConnectionsStore(folder / "cameras.json"), logger,
                                      std::move(dependencies), output, loop);
    }
    // Runs before any member is destroyed, so the service can finish its work while the loop, the
    // emulator and the folder still exist.
    ~PinnedCameraSession() override { loop.run(service->shutdown(), 20s); }

    // The order of these members matters, as later ones are initialised from earlier ones: the
    // clock from the loop, the pins from the folder, the ID and the request from the camera's
    // address and port, the logger from the log.
    TestLoop loop;
    testing::CameraEmulator camera{{.tls = true, .authentication = false}};
    testing::TemporaryDirectory folder;
    const CameraCertificatePins pins{folder / "camera-certificates.json"};
    const std::string id = CameraCertificatePins::connectionID(camera.address(), camera.port());
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(loop.settler());
    std::shared_ptr<MemoryLogDestination> log = std::make_shared<MemoryLogDestination>();
    KorvaneLogger logger{LogLevel::debug, {}, {}, log};
    std::shared_ptr<testing::RecordingCameraOutput> output =
        std::make_shared<testing::RecordingCameraOutput>();
    // Refers into `output`, which the fixture keeps alive, so states published later appear here
    // without another fetch.
    std::vector<CameraState>& states = output->states;
    std::shared_ptr<CameraService> service;
    const CameraConnectRequest request{.host = camera.address(), .port = camera.port(), .useTLS = true};
};

// The camera's certificate changes while a session runs (its held poll keeps the connection made
// before): the first new connection is refused, and the session ends saying why instead of
// showing a camera connected whose every read fails. The pin stays, and so does its refusal.
TEST_F(PinnedCameraSession, ACertificateChangedDuringASessionEndsItSayingSo) {
    const CameraState connected = loop.run(service->session().connect(request), 20s);
    ASSERT_EQ(connected.phase, CameraPhase::connected) << connected.message.value_or("");
    const auto pin = pins.pin(id);
    ASSERT_TRUE(pin);
    // The poll must already be held when the certificate changes. It then stays on its old
    // connection and is included in the request count taken below.
    ASSERT_TRUE(loop.runUntil([&] { return camera.heldPolls() == 1; }, 20s));

    camera.replaceCertificate();
    const std::size_t requestsBefore = camera.requests().size();
    // A read of a page needs a connection of its own beside the held poll.
    EXPECT_NE(loop.failure(service->cards().listStorages(), 20s), nullptr);
    // The listing's failure and the session's new state need not arrive together, so the loop runs
    // on until the state is published.
    ASSERT_TRUE(loop.runUntil([&] { return states.back().phase != CameraPhase::connected; }, 20s));
    // A copy, because later states may make the vector reallocate.
    const CameraState ended = states.back();
    EXPECT_EQ(ended.phase, CameraPhase::failed);
    EXPECT_EQ(ended.message, std::string(CameraCertificateChangedError().what()));
    EXPECT_EQ(ended.camera, std::nullopt);
    ASSERT_TRUE(ended.certificateChange) << "the two certificates are named";
    EXPECT_EQ(ended.certificateChange->pinned, *pin);
    EXPECT_NE(ended.certificateChange->offered, *pin);
    // The failed listing and the ending poll could each report the end, yet one failed state is
    // expected in all.
    EXPECT_EQ(std::ranges::count_if(
                  states, [](const CameraState& state) { return state.phase == CameraPhase::failed; }),
              1)
        << "said once";
    EXPECT_EQ(camera.requests().size(), requestsBefore) << "nothing reached the camera";
    EXPECT_EQ(pins.pin(id), pin);

    // A refused connect may return its failed state or throw. Either way the state is what gets
    // checked, in the second case the last one published.
    const CameraState again = [&] {
        try {
            return loop.run(service->session().connect(request), 20s);
        } catch (...) {
            return states.back();
        }
    }();
    EXPECT_EQ(again.phase, CameraPhase::failed);
    EXPECT_EQ(again.message, std::string(CameraCertificateChangedError().what()))
        << "a connect is refused too";
    EXPECT_EQ(camera.requests().size(), requestsBefore);
}

// A camera whose certificate changed (after a reset, say) is refused until the user trusts the new
// one, exactly the one shown: then the camera is connected again as before and the pin is the new
// certificate's. A change that is not the one shown trusts nothing.
TEST_F(PinnedCameraSession, TheNewCertificateIsTrustedOnlyAsShownAndThenConnects) {
    const auto connect = [&] {
        try {
            return loop.run(service->session().connect(request), 20s);
        } catch (...) {
            return loop.run(service->session().state(), 20s);
        }
    };
    ASSERT_EQ(connect().phase, CameraPhase::connected);
    const auto first = pins.pin(id);
    ASSERT_TRUE(first);
    EXPECT_EQ(loop.run(service->session().state(), 20s).certificateChange, std::nullopt);
    // Ends the running session so that the next connect has to open a new connection and meet the
    // new certificate.
    loop.run(service->session().disconnect(), 20s);

    camera.replaceCertificate();
    const std::size_t requestsBefore = camera.requests().size();
    // Tried twice, because a refusal must not use up or replace the old pin: the second attempt
    // fails just like the first, against the same pinned digest.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const CameraState refused = connect();
        EXPECT_EQ(refused.phase, CameraPhase::failed) << "refused until the user trusts it";
        ASSERT_TRUE(refused.certificateChange);
        EXPECT_EQ(refused.certificateChange->pinned, *first);
    }
    EXPECT_EQ(camera.requests().size(), requestsBefore);
    EXPECT_EQ(pins.pin(id), first);
    // Present, as the loop above has asserted a change on its last attempt. It is copied out
    // before the temporary state goes away.
    const CameraCertificateChange shown = *loop.run(service->session().state(), 20s).certificateChange;

    // Differs from the shown change in the offered digest alone and is still well formed at 64 hex
    // digits, so its refusal rests on that comparison.
    CameraCertificateChange other = shown;
    other.offered = std::string(64, 'e');
    EXPECT_NE(loop.failure(service->session().trustCertificate(other), 20s), nullptr);
    EXPECT_EQ(pins.pin(id), first) << "nothing trusted but what was shown";

    // One call both stores the pin and reconnects: the state it returns is already connected, with
    // no separate connect by the test.
    const CameraState trusted = loop.run(service->session().trustCertificate(shown), 20s);
    EXPECT_EQ(trusted.phase, CameraPhase::connected) << trusted.message.value_or("");
    EXPECT_EQ(trusted.certificateChange, std::nullopt);
    EXPECT_EQ(pins.pin(id), shown.offered);
    EXPECT_GT(camera.requests().size(), requestsBefore) << "the camera is asked again";
    const auto lines = log->lines();
    // Matches the event name and the new certificate's fingerprint together, so the log must name
    // what was trusted, exactly once.
    EXPECT_EQ(std::ranges::count_if(lines,
                                    [&](const std::string& line) {
                                        return line.find("camera.certificate_trusted") != std::string::npos &&
                                               line.find(cameraCertificateFingerprint(shown.offered)) !=
                                                   std::string::npos;
                                    }),
              1);
    // The change was settled by the first trust, so nothing is pending that the same change could
    // match.
    EXPECT_NE(loop.failure(service->session().trustCertificate(shown), 20s), nullptr) << "trusted once";
}

// The 64 hex digits become 32 bytes, whose Base64 form has 44 characters. The final '=' is left
// off, so 43 follow the prefix. Text that is no such digest comes back unchanged.
TEST(CameraCertificateTrust, FingerprintsReadAsSSHShowsHostKeys) {
    EXPECT_EQ(cameraCertificateFingerprint(std::string(64, '0')),
              "SHA256:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA");
    EXPECT_EQ(
        cameraCertificateFingerprint("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"),
        "SHA256:47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU");
    EXPECT_EQ(cameraCertificateFingerprint("not a digest"), "not a digest");
    // The length is right but 'g' is no hex digit, so checking for 64 characters would not be
    // enough.
    EXPECT_EQ(cameraCertificateFingerprint(std::string(63, '0') + "g"), std::string(63, '0') + "g");
}

TEST(CameraCertificateTrust, APlainConnectionUsesAndKeepsNoPin) {
    TestLoop loop;
    testing::CameraEmulator camera({.authentication = false});
    testing::TemporaryDirectory folder;
    const CameraCertificatePins pins(folder / "camera-certificates.json");
    const std::string id = CameraCertificatePins::connectionID(camera.address(), camera.port());
    // Stored beforehand under this very connection, so the missing pin in the options below is due
    // to the plain connection and not to an empty store.
    pins.store(id, std::string(64, 'a'));
    const auto options = withCertificatePin({.host = camera.address(), .port = camera.port()}, pins);
    EXPECT_EQ(options.certificateSHA256, std::nullopt);
    auto client = CCAPIClient::make(options, loop);
    EXPECT_EQ(loop.failure(client->connect(), 20s), nullptr);
    // A plain connection offers no certificate, so this call has to leave the stored pin as it
    // was, neither replaced nor removed.
    keepCertificatePin(options, *client, pins);
    EXPECT_EQ(pins.pin(id), std::string(64, 'a'));
}

} // namespace
} // namespace korvane
