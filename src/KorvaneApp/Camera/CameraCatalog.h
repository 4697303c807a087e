#pragma once

#include "Concurrency/Actor.h"
#include "KorvaneApp/Camera/CameraDiscovering.h"
#include "KorvaneApp/Camera/CameraServiceDependencies.h"
#include "KorvaneApp/Camera/CameraSessionTypes.h"
#include "KorvaneHome/cameras/CameraConnectionsStore.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

class CameraPublisher;

// The cameras the user can pick: the saved connections of cameras.json and the ones the network
// discovery finds. An actor; its lists go out with every state through the service's publisher.
class CameraCatalog final : public Actor, public std::enable_shared_from_this<CameraCatalog> {
public:
    static std::shared_ptr<CameraCatalog> make(CameraConnectionsStore store,
                                               CameraServiceDependencies dependencies,
                                               std::shared_ptr<CameraPublisher> publisher, Executor& base);

    // The saved connections, newest use first; each returns the state it sent.
    Async<CameraState> loadSaved();
    Async<CameraState> forgetSaved(std::string id);
    // Network discovery: a new run replaces the old one and empties the list of found cameras.
    Async<CameraState> startDiscovery();
    Async<CameraState> endDiscovery();
    // Ends the running discovery, if any, without sending the state.
    Async<void> stopDiscovery();

    // The saved record of the camera `id`, read from cameras.json.
    Async<std::optional<StoredCameraConnection>> record(std::string id);
    // Saves `connection` in cameras.json; the state keeps the new list without sending it.
    Async<void> remember(StoredCameraConnection connection);

    // Stops discovery and lets nothing it started go on.
    Async<void> shutdown();

    // The ordered list the state shows of cameras.json's records.
    static std::vector<SavedCameraConnection>
    orderedSaved(const std::vector<StoredCameraConnection>& records);

private:
    struct Private {};

public:
    CameraCatalog(Private, CameraConnectionsStore store, CameraServiceDependencies dependencies,
                  std::shared_ptr<CameraPublisher> publisher, Executor& base);

private:
    CameraState cameras(bool send);
    CameraState loadSavedOnStrand();
    CameraState forgetSavedOnStrand(std::string id);
    Async<void> stopDiscoveryOnStrand();
    Async<CameraState> startDiscoveryOnStrand();
    Async<CameraState> endDiscoveryOnStrand();
    void addDiscovered(FoundCamera camera, std::int64_t generation);
    void finishDiscovery(std::int64_t generation);
    std::optional<StoredCameraConnection> recordOnStrand(std::string id);
    void rememberOnStrand(StoredCameraConnection connection);
    Async<void> shutdownOnStrand();

    CameraConnectionsStore store_;
    CameraServiceDependencies dependencies_;
    std::shared_ptr<CameraPublisher> publisher_;
    std::shared_ptr<CameraDiscovering> discovery_;
    std::int64_t discoveryGeneration_ = 0;
    bool discovering_ = false;
    std::vector<FoundCamera> discovered_;
    std::vector<SavedCameraConnection> saved_;
};

} // namespace korvane
