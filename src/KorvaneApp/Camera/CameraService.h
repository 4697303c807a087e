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
// `CameraState` after every change through one publisher. Each operation is the part's, which
// says what it does.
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

    // The session.
    Async<CameraState> state();
    Async<CameraState> connect(CameraConnectRequest request);
    Async<CameraState> trustCertificate(CameraCertificateChange change);
    Async<CameraState> disconnect();
    Async<CameraState> handleConnectionLost(std::string message);
    Async<void> teardown();
    Async<std::shared_ptr<CameraClient>> requireClient();
    template <class T>
    Async<T> write(bool queue, std::function<Async<T>(std::shared_ptr<CameraClient>)> operation) {
        return session_->write<T>(queue, std::move(operation));
    }
    template <class T> Async<T> withClient(std::function<Async<T>(std::shared_ptr<CameraClient>)> body) {
        return session_->withClient<T>(std::move(body));
    }
    Async<void> refreshBattery();
    Async<CameraInfoData> info();
    Async<CameraDiagnosticsData> endpointDiagnostics();
    Async<CameraControlsData> controls();
    template <class T>
    Async<std::optional<T>> readOptional(std::string endpoint, std::function<Async<T>()> operation) {
        return session_->readOptional<T>(std::move(endpoint), std::move(operation));
    }
    template <class T>
    Async<std::optional<T>> readIfAdvertised(std::string endpoint, std::function<Async<T>()> operation) {
        return session_->readIfAdvertised<T>(std::move(endpoint), std::move(operation));
    }

    // The saved and found cameras.
    Async<CameraState> loadSaved();
    Async<CameraState> forgetSaved(std::string id);
    Async<CameraState> startDiscovery();
    Async<CameraState> endDiscovery();
    static std::vector<SavedCameraConnection>
    orderedSaved(const std::vector<StoredCameraConnection>& records);

    // Shooting, with live view.
    Async<void> pressShutter(CameraShutterAction action, bool autofocus);
    Async<void> setAFPoint(int x, int y);
    Async<void> clickWhiteBalance(int x, int y);
    Async<void> setAutofocus(bool start);
    Async<void> driveFocus(std::string value);
    Async<void> takePicture(bool autofocus);
    Async<void> setRecording(bool on);
    Async<void> setMovieMode(bool on);
    Async<void> setModeDialOverride(bool on);
    Async<std::optional<bool>> detectFlicker();
    Async<CameraHFFlickerReading> detectHFFlicker(bool cancel, bool applyResult);
    Async<void> nudgeHFFlickerTv(CameraHfFlickerNudge step);
    Async<void> startLiveView(LiveViewRequest request);
    Async<void> stopLiveView();

    // Stops discovery, ends the session, waits for what every part started and lets nothing
    // reach the output afterwards.
    Async<void> shutdown();

    // What is on the cards, and downloads.
    const std::shared_ptr<CameraContentsQueue>& contents() const noexcept { return cards_->contents(); }
    Async<std::vector<std::string>> listStorages();
    Async<std::vector<CameraAlbumDirectory>> listDirectories(std::string storage);
    Async<CameraAlbumPage> listContents(std::string storage, std::string directoryId, int page,
                                        CameraAlbumFilter filter);
    Async<CameraContentDetail> contentDetail(std::string contentId);
    Async<std::string> picture(std::string contentId, CameraPictureKind kind);
    Async<std::string> fetchPicture(std::string contentId, CameraPictureKind kind);
    Async<void> setRating(std::string contentId, std::string rating);
    Async<void> setProtected(std::string contentId, bool on);
    Async<void> setArchived(std::string contentId, bool on);
    Async<void> rotateContent(std::string contentId, int degrees);
    Async<void> setLocation(std::string contentId, double latitude, double longitude,
                            std::optional<double> altitude);
    Async<void> setDescription(std::string contentId, std::string description);
    Async<void> deleteContent(std::string contentId);
    Async<bool> deleteDirectory(std::string storage, std::string directoryId);
    Async<std::int64_t> contentRevision();
    Async<int> downloadContents(std::vector<std::string> ids);
    Async<void> cancelDownload();

    // The shooting settings page and its picture styles.
    Async<CameraShootingSettingsData> shootingSettings();
    Async<void> setSetting(std::string key, CameraSettingWrite value);
    Async<void> setStillImageQuality(std::map<CameraQualityFormat, std::string> quality);
    Async<void> setWhiteBalanceShift(int blueAmber, int magentaGreen);
    Async<std::optional<CameraRangeSetting>> rangeSetting(std::string key);
    Async<CameraShootingExtrasData> shootingExtras();
    Async<CameraPictureStyleDetail> pictureStyle(std::string name);
    Async<void> setPictureStyle(std::string name, std::map<std::string, CameraStyleValue> values);
    Async<void> resetPictureStyle(std::string name);

    // The lens controls of the live view.
    Async<std::optional<CameraRangeSetting>> zoomSetting();
    Async<void> setZoom(int position);
    Async<void> drivePowerZoom(std::string value);
    Async<CameraPowerZoomData> powerZoomData();
    Async<void> setPowerZoom(std::string speed, int level);

    // The body controls page's commands.
    Async<void> setText(CameraControlText target, std::string value);
    Async<void> clearIdentity(CameraIdentityField field);
    Async<std::string> createDirectory(std::string name);
    Async<void> syncClock();
    Async<void> formatCard(std::string card);
    Async<void> cleanSensor(bool autoPowerOff);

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
