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
    auto session = CameraSession::make(camera, std::move(dependencies), publisher, catalog, cards, base);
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

Async<CameraState> CameraService::state() {
    return session_->state();
}

Async<CameraState> CameraService::connect(CameraConnectRequest request) {
    return session_->connect(std::move(request));
}

Async<CameraState> CameraService::trustCertificate(CameraCertificateChange change) {
    return session_->trustCertificate(std::move(change));
}

Async<CameraState> CameraService::disconnect() {
    return session_->disconnect();
}

Async<CameraState> CameraService::handleConnectionLost(std::string message) {
    return session_->handleConnectionLost(std::move(message));
}

Async<void> CameraService::teardown() {
    return session_->teardown();
}

Async<std::shared_ptr<CameraClient>> CameraService::requireClient() {
    return session_->requireClient();
}

Async<void> CameraService::refreshBattery() {
    return session_->refreshBattery();
}

Async<CameraInfoData> CameraService::info() {
    return session_->info();
}

Async<CameraDiagnosticsData> CameraService::endpointDiagnostics() {
    return session_->endpointDiagnostics();
}

Async<CameraControlsData> CameraService::controls() {
    return session_->controls();
}

Async<CameraState> CameraService::loadSaved() {
    return catalog_->loadSaved();
}

Async<CameraState> CameraService::forgetSaved(std::string id) {
    return catalog_->forgetSaved(std::move(id));
}

Async<CameraState> CameraService::startDiscovery() {
    return catalog_->startDiscovery();
}

Async<CameraState> CameraService::endDiscovery() {
    return catalog_->endDiscovery();
}

Async<void> CameraService::pressShutter(CameraShutterAction action, bool autofocus) {
    return session_->pressShutter(action, autofocus);
}

Async<void> CameraService::setAFPoint(int x, int y) {
    return session_->setAFPoint(x, y);
}

Async<void> CameraService::clickWhiteBalance(int x, int y) {
    return session_->clickWhiteBalance(x, y);
}

Async<void> CameraService::setAutofocus(bool start) {
    return session_->setAutofocus(start);
}

Async<void> CameraService::driveFocus(std::string value) {
    return session_->driveFocus(std::move(value));
}

Async<void> CameraService::takePicture(bool autofocus) {
    return session_->takePicture(autofocus);
}

Async<void> CameraService::setRecording(bool on) {
    return session_->setRecording(on);
}

Async<void> CameraService::setMovieMode(bool on) {
    return session_->setMovieMode(on);
}

Async<void> CameraService::setModeDialOverride(bool on) {
    return session_->setModeDialOverride(on);
}

Async<std::optional<bool>> CameraService::detectFlicker() {
    return session_->detectFlicker();
}

Async<CameraHFFlickerReading> CameraService::detectHFFlicker(bool cancel, bool applyResult) {
    return session_->detectHFFlicker(cancel, applyResult);
}

Async<void> CameraService::nudgeHFFlickerTv(CameraHfFlickerNudge step) {
    return session_->nudgeHFFlickerTv(step);
}

Async<void> CameraService::startLiveView(LiveViewRequest request) {
    return session_->startLiveView(std::move(request));
}

Async<void> CameraService::stopLiveView() {
    return session_->stopLiveView();
}

Async<std::vector<std::string>> CameraService::listStorages() {
    return cards_->listStorages();
}

Async<std::vector<CameraAlbumDirectory>> CameraService::listDirectories(std::string storage) {
    return cards_->listDirectories(std::move(storage));
}

Async<CameraAlbumPage> CameraService::listContents(std::string storage, std::string directoryId, int page,
                                                   CameraAlbumFilter filter) {
    return cards_->listContents(std::move(storage), std::move(directoryId), page, filter);
}

Async<CameraContentDetail> CameraService::contentDetail(std::string contentId) {
    return cards_->contentDetail(std::move(contentId));
}

Async<std::string> CameraService::picture(std::string contentId, CameraPictureKind kind) {
    return cards_->picture(std::move(contentId), kind);
}

Async<std::string> CameraService::fetchPicture(std::string contentId, CameraPictureKind kind) {
    return cards_->fetchPicture(std::move(contentId), kind);
}

Async<void> CameraService::setRating(std::string contentId, std::string rating) {
    return cards_->setRating(std::move(contentId), std::move(rating));
}

Async<void> CameraService::setProtected(std::string contentId, bool on) {
    return cards_->setProtected(std::move(contentId), on);
}

Async<void> CameraService::setArchived(std::string contentId, bool on) {
    return cards_->setArchived(std::move(contentId), on);
}

Async<void> CameraService::rotateContent(std::string contentId, int degrees) {
    return cards_->rotateContent(std::move(contentId), degrees);
}

Async<void> CameraService::setLocation(std::string contentId, double latitude, double longitude,
                                       std::optional<double> altitude) {
    return cards_->setLocation(std::move(contentId), latitude, longitude, altitude);
}

Async<void> CameraService::setDescription(std::string contentId, std::string description) {
    return cards_->setDescription(std::move(contentId), std::move(description));
}

Async<void> CameraService::deleteContent(std::string contentId) {
    return cards_->deleteContent(std::move(contentId));
}

Async<bool> CameraService::deleteDirectory(std::string storage, std::string directoryId) {
    return cards_->deleteDirectory(std::move(storage), std::move(directoryId));
}

Async<std::int64_t> CameraService::contentRevision() {
    return cards_->contentRevision();
}

Async<int> CameraService::downloadContents(std::vector<std::string> ids) {
    return cards_->downloadContents(std::move(ids));
}

Async<void> CameraService::cancelDownload() {
    return cards_->cancelDownload();
}

Async<CameraShootingSettingsData> CameraService::shootingSettings() {
    return session_->shootingSettings();
}

Async<void> CameraService::setSetting(std::string key, CameraSettingWrite value) {
    return session_->setSetting(std::move(key), std::move(value));
}

Async<void> CameraService::setStillImageQuality(std::map<CameraQualityFormat, std::string> quality) {
    return session_->setStillImageQuality(std::move(quality));
}

Async<void> CameraService::setWhiteBalanceShift(int blueAmber, int magentaGreen) {
    return session_->setWhiteBalanceShift(blueAmber, magentaGreen);
}

Async<std::optional<CameraRangeSetting>> CameraService::rangeSetting(std::string key) {
    return session_->rangeSetting(std::move(key));
}

Async<CameraShootingExtrasData> CameraService::shootingExtras() {
    return session_->shootingExtras();
}

Async<CameraPictureStyleDetail> CameraService::pictureStyle(std::string name) {
    return session_->pictureStyle(std::move(name));
}

Async<void> CameraService::setPictureStyle(std::string name, std::map<std::string, CameraStyleValue> values) {
    return session_->setPictureStyle(std::move(name), std::move(values));
}

Async<void> CameraService::resetPictureStyle(std::string name) {
    return session_->resetPictureStyle(std::move(name));
}

Async<std::optional<CameraRangeSetting>> CameraService::zoomSetting() {
    return session_->zoomSetting();
}

Async<void> CameraService::setZoom(int position) {
    return session_->setZoom(position);
}

Async<void> CameraService::drivePowerZoom(std::string value) {
    return session_->drivePowerZoom(std::move(value));
}

Async<CameraPowerZoomData> CameraService::powerZoomData() {
    return session_->powerZoomData();
}

Async<void> CameraService::setPowerZoom(std::string speed, int level) {
    return session_->setPowerZoom(std::move(speed), level);
}

Async<void> CameraService::setText(CameraControlText target, std::string value) {
    return session_->setText(target, std::move(value));
}

Async<void> CameraService::clearIdentity(CameraIdentityField field) {
    return session_->clearIdentity(field);
}

Async<std::string> CameraService::createDirectory(std::string name) {
    return session_->createDirectory(std::move(name));
}

Async<void> CameraService::syncClock() {
    return session_->syncClock();
}

Async<void> CameraService::formatCard(std::string card) {
    return session_->formatCard(std::move(card));
}

Async<void> CameraService::cleanSensor(bool autoPowerOff) {
    return session_->cleanSensor(autoPowerOff);
}

std::vector<SavedCameraConnection>
CameraService::orderedSaved(const std::vector<StoredCameraConnection>& records) {
    return CameraCatalog::orderedSaved(records);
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

Async<void> CameraService::shutdown() {
    return shutDownParts(publisher_, catalog_, cards_, session_);
}

} // namespace korvane
