/*
 * Assembles the camera service from its three actors and one publisher, supplies the application's
 * real dependencies, and takes the parts down again. `make` builds the publisher first, because
 * the catalog, the cards and the session all report through it, then creates the actors in the
 * order in which they need one another. `applicationDependencies` fills the hooks those actors
 * call to reach cameras, certificate pins, discovery and time. `shutdown` awaits the actors one
 * after another and closes the publisher last, so that what they report while stopping can still
 * get through.
 */
#include "KorvaneApp/Camera/CameraService.h"

#include "Concurrency/ContinuousClock.h"
#include "KorvaneApp/Camera/CCAPICameraClient.h"
#include "KorvaneApp/Camera/CameraCertificateTrust.h"
#include "KorvaneApp/Camera/CameraErrors.h"
#include "KorvaneApp/Camera/CameraPublisher.h"
#include "KorvaneApp/Camera/CameraSSDPDiscovery.h"

#include <utility>

namespace korvane {

std::shared_ptr<CameraService> CameraService::make(CameraConnectionsStore store, const KorvaneLogger& logger,
                                                   Dependencies dependencies, std::shared_ptr<Output> output,
                                                   Executor& base) {
    const std::shared_ptr<KorvaneLogger> camera = logger.child("camera");
    auto publisher = std::make_shared<CameraPublisher>(std::move(output));
    auto catalog = CameraCatalog::make(std::move(store), dependencies, publisher, base);
    auto cards = CameraCardContents::make(camera, dependencies, publisher, base);
    // The session is the last to take `dependencies`, so they are moved only here; moving them
    // into an earlier part would leave the later ones with emptied hooks.
    auto session = CameraSession::make(camera, std::move(dependencies), publisher, catalog, cards, base);
    // The session's constructor needs the cards, so they exist first and get their way back to it
    // here, before anyone can use the service.
    cards->attach(session);
    return std::make_shared<CameraService>(Private{}, std::move(publisher), std::move(catalog),
                                           std::move(cards), std::move(session));
}

CameraService::CameraService(Private, std::shared_ptr<CameraPublisher> publisher,
                             std::shared_ptr<CameraCatalog> catalog,
                             std::shared_ptr<CameraCardContents> cards,
                             std::shared_ptr<CameraSession> session)
    : publisher_(std::move(publisher))
    , catalog_(std::move(catalog))
    , cards_(std::move(cards))
    , session_(std::move(session)) {}

CameraService::Dependencies CameraService::applicationDependencies(CameraCertificatePins pins) {
    Dependencies dependencies;
    dependencies.makeClient = [pins](const CameraClientOptions& options) {
        return makeClient(options, pins);
    };
    dependencies.unreachableCause = [](std::string host, int port) {
        return korvane::unreachableCause(std::move(host), port, unreachableProbeLimit);
    };
    dependencies.forgetCamera = [pins](const std::string& id) { pins.drop(id); };
    dependencies.trustCertificate = [pins](const std::string& id, const std::string& sha256) {
        pins.store(id, sha256);
    };
    dependencies.makeDiscovery = []() -> std::shared_ptr<CameraDiscovering> {
        return CameraSSDPDiscovery::make({}, ContinuousClock::shared());
    };
    // The application's clock lives as long as the process.
    dependencies.clock = std::shared_ptr<Clock>(&ContinuousClock::shared(), [](Clock*) {});
    return dependencies;
}

namespace {

// Discovery first, then the session, whose teardown stops a download, then what the cards'
// downloads left; nothing reaches the output afterwards. Holds the parts, not the entry.
Async<void> shutDownParts(std::shared_ptr<CameraPublisher> publisher, std::shared_ptr<CameraCatalog> catalog,
                          std::shared_ptr<CameraCardContents> cards, std::shared_ptr<CameraSession> session) {
    co_await catalog->shutdown();
    co_await session->shutdown();
    co_await cards->shutdown();
    publisher->close();
}

} // namespace

// The parts are passed as shared pointers held by the coroutine, so they stay alive until the
// shutdown ends even when the service itself is released first.
Async<void> CameraService::shutdown() {
    return shutDownParts(publisher_, catalog_, cards_, session_);
}

} // namespace korvane
