#pragma once

#include "Concurrency/Clock.h"
#include "Concurrency/ThreadPool.h"
#include "KorvaneApp/Camera/CameraAlbumTypes.h"
#include "KorvaneApp/Camera/CameraCardContents.h"
#include "KorvaneApp/Camera/CameraCatalog.h"
#include "KorvaneApp/Camera/CameraClient.h"
#include "KorvaneApp/Camera/CameraContentsQueue.h"
#include "KorvaneApp/Camera/CameraServiceDependencies.h"
#include "KorvaneApp/Camera/CameraSession.h"
#include "KorvaneApp/Camera/CameraSessionTypes.h"
#include "KorvaneApp/Camera/CameraSettingsTypes.h"
#include "KorvaneDesktop/CameraCertificatePins.h"
#include "KorvaneHome/cameras/CameraConnectionsStore.h"
#include "KorvaneHome/logging/KorvaneLogger.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

class CameraPublisher;

// The screens' one entry to the camera: the one session of the application (`CameraSession`:
// connecting, the camera's events, live view, shooting, settings and commands), what is on its
// cards (`CameraCardContents`: browsing, edits and downloads) and the cameras to pick from
// (`CameraCatalog`: cameras.json and network discovery), three actors that publish one full
// `CameraState` after every change through one publisher. The screens call the part they use.
class CameraService {
public:
    using Duration = Clock::Duration;
    using Timing = CameraServiceTiming;
    using Dependencies = CameraServiceDependencies;
    using Output = CameraServiceOutput;
    using LiveViewRequest = CameraLiveViewRequest;

    // What the application gives the session: clients that keep to the certificate pins, the
    // search for cameras on the local network, the three-second probe of a camera that does not
    // answer, forgetting a camera's pin with its record, and the continuous clock. The folder
    // question comes from the screens.
    static Dependencies applicationDependencies(CameraCertificatePins pins);

    // `logger` is the application's; the service writes through its child "camera".
    static std::shared_ptr<CameraService> make(CameraConnectionsStore store, const KorvaneLogger& logger,
                                               Dependencies dependencies, std::shared_ptr<Output> output,
                                               Executor& base = ThreadPool::shared());

    // The parts, whose operations say what they do. Each lives as long as the service.
    CameraSession& session() const noexcept { return *session_; }
    CameraCardContents& cards() const noexcept { return *cards_; }
    CameraCatalog& catalog() const noexcept { return *catalog_; }

    // Stops discovery, ends the session, waits for what every part started and lets nothing
    // reach the output afterwards.
    Async<void> shutdown();

private:
    struct Private {};

public:
    CameraService(Private, std::shared_ptr<CameraPublisher> publisher, std::shared_ptr<CameraCatalog> catalog,
                  std::shared_ptr<CameraCardContents> cards, std::shared_ptr<CameraSession> session);

private:
    std::shared_ptr<CameraPublisher> publisher_;
    std::shared_ptr<CameraCatalog> catalog_;
    std::shared_ptr<CameraCardContents> cards_;
    std::shared_ptr<CameraSession> session_;
};

} // namespace korvane
