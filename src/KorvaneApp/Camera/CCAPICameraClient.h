#pragma once

#include "KorvaneApp/Camera/CameraClient.h"
#include "KorvaneCCAPI/transport/CCAPIClient.h"
#include "KorvaneDesktop/CameraCertificatePins.h"

#include <memory>
#include <optional>

namespace korvane {

// The camera session's client over the camera control API: each operation is one operation of
// the shared CCAPIClient (copies of the adapter share its Digest state and endpoint table), with
// the arguments passed through and the answer returned as decoded. It catches nothing, except
// that the endpoint listing falls back to the root listing when the camera does not know the
// development one.
class CCAPICameraClient final : public CameraClient {
public:
    explicit CCAPICameraClient(std::shared_ptr<CCAPIClient> client);
    // A client that keeps to the pins: made with `options` (the camera's pin in them), it pins
    // the certificate of its first successful connect over TLS, and a connect refused for a
    // changed certificate fails with CameraCertificateChangedError.
    CCAPICameraClient(std::shared_ptr<CCAPIClient> client, CCAPIClientOptions options,
                      CameraCertificatePins pins);

    const std::shared_ptr<CCAPIClient>& client() const noexcept { return client_; }

    Async<CCAPIConnectionSnapshot> connect() override;
    Async<CCAPIDeviceInformation> deviceInformation() override;
    Async<CCAPIStorageList> storage() override;
    Async<CCAPILens> lens() override;
    Async<bool> supports(std::string suffix) override;
    Async<void> resetAuthentication() override;
    void watchCertificate(std::function<void()> changed) override;
    std::optional<CameraCertificateChange> certificateChange() const override;
    Async<CCAPIEndpointListing> listEndpoints() override;

    Async<CCAPIEvent> pollEvent(bool continuing, std::optional<std::string> timeout) override;
    Async<void> startLiveView(std::string liveViewSize, std::string cameraDisplay) override;
    Async<ThrowingStream<CCAPIMultipartParser::Body>> liveViewMultipartStream() override;
    Async<void> stopLiveViewMultipart() override;
    Async<ThrowingStream<CCAPILiveViewUnit>> liveViewScrollDetailStream(std::string kind) override;
    Async<void> stopLiveViewScrollDetail() override;
    Async<void> setAFFramePosition(std::int64_t x, std::int64_t y) override;
    Async<void> clickWhiteBalance(std::int64_t x, std::int64_t y) override;
    Async<void> angleInformation(std::string action) override;

    Async<CCAPICurrentStorage> currentStorage() override;
    Async<CCAPICurrentDirectory> currentDirectory() override;
    Async<CCAPIBattery> battery() override;
    Async<CCAPIBatteryList> batteryList() override;
    Async<CCAPITemperature> temperature() override;
    Async<CCAPIPowerZoomStatus> powerZoomStatus() override;

    Async<std::string> identity(CameraIdentityField field) override;
    Async<void> setIdentity(CameraIdentityField field, std::string value) override;
    Async<void> clearIdentity(CameraIdentityField field) override;
    Async<CCAPIDateTime> dateTime() override;
    Async<void> setDateTime(std::string datetime, bool dst) override;
    Async<void> formatCard(std::string storage) override;
    Async<void> cleanSensor(bool powerOffAfterwards) override;
    Async<CCAPISettingValue<std::string>> functionValue(std::string key) override;
    Async<void> setFunctionValue(std::string key, std::string value) override;
    Async<CCAPIDirectoryName> createDirectory(std::string name) override;
    Async<CCAPIMovieNumber> movieFileNumber(std::string key) override;
    Async<void> setMovieFileNumber(std::string key, std::int64_t value) override;
    Async<std::string> fileNamePart(CameraFileNamePart part) override;
    Async<void> setFileNamePart(CameraFileNamePart part, std::string value) override;
    Async<CCAPISettingValue<std::string>> exposureIncrement(CameraIncrementKind kind) override;

    Async<CCAPIShootingSettings> shootingSettings() override;
    Async<CCAPISettingValue<std::string>> shootingSetting(std::string key) override;
    Async<void> setShootingSetting(std::string key, std::string value) override;
    Async<CCAPIRangeSetting> shootingSettingRange(std::string key) override;
    Async<void> setShootingSettingInt(std::string key, std::int64_t value) override;
    Async<CCAPIStillImageQualitySetting> stillImageQuality() override;
    Async<void> setStillImageQuality(CCAPIStillImageQuality quality) override;
    Async<CCAPIWhiteBalanceShiftSetting> whiteBalanceShift() override;
    Async<void> setWhiteBalanceShift(std::int64_t blueAmber, std::int64_t magentaGreen) override;
    Async<CCAPIPictureStyleDetail> pictureStyleDetail(std::string style) override;
    Async<void> setPictureStyleDetail(std::string style, CCAPIPictureStyleParameters parameters) override;
    Async<CCAPIPictureStyleDefaults> resetPictureStyleDetail(std::string style) override;
    Async<CCAPISettingValue<std::string>> basePictureStyle(std::string style) override;
    Async<CCAPIPowerZoomSettingValue> powerZoomSetting() override;
    Async<void> setPowerZoomSetting(std::optional<std::string> speed, std::int64_t level) override;
    Async<CCAPIRecordable> recordable() override;

    Async<void> shutterButton(bool af) override;
    Async<void> shutterButtonManual(std::string action, bool af) override;
    Async<void> recButton(std::string action) override;
    Async<void> autoFocus(std::string action) override;
    Async<void> driveFocus(std::string value) override;
    Async<void> setMovieMode(std::string action) override;
    Async<CCAPIControlStatus> ignoreShootingModeDialModeStatus() override;
    Async<void> setIgnoreShootingModeDialMode(std::string action) override;
    Async<std::optional<std::string>> powerZoom(std::string value) override;
    Async<CCAPIZoomControl> zoomControl() override;
    Async<std::optional<std::int64_t>> setZoom(std::int64_t value) override;
    Async<CCAPIFlickerDetectionResult> flickerDetection(std::string action) override;
    Async<CCAPIHFFlickerDetectionResult> hfFlickerDetection(std::string action,
                                                            std::optional<bool> applyResult) override;
    Async<void> controlHFFlickerTv(std::string value) override;

    Async<CCAPIPathList> storages() override;
    Async<CCAPIPathList> directories(std::string storage) override;
    Async<CCAPIContentsNumber> contentCount(CameraDirectoryLocation directory,
                                            std::optional<CCAPIContentType> type) override;
    Async<CCAPIPathList> contentPage(CameraDirectoryLocation directory, std::optional<CCAPIContentType> type,
                                     std::int64_t page) override;
    Async<CCAPIContentInfo> contentInfo(CameraContentLocation content) override;
    Async<CCAPIBinaryResponse> contentData(CameraContentLocation content, CCAPIContentDataKind kind) override;
    Async<void> download(CameraContentLocation content, std::filesystem::path destination,
                         std::optional<std::uint64_t> maximumSize) override;
    Async<void> rotate(CameraContentLocation content, std::int64_t degrees) override;
    Async<void> setProtected(CameraContentLocation content, bool on) override;
    Async<void> setArchived(CameraContentLocation content, bool on) override;
    Async<void> setRating(CameraContentLocation content, std::string rating) override;
    Async<void> setGPS(CameraContentLocation content, CCAPIGPS gps) override;
    Async<void> setDescription(CameraContentLocation content, std::string description) override;
    Async<void> deleteContent(CameraContentLocation content) override;
    Async<void> deleteDirectory(CameraDirectoryLocation directory) override;

private:
    std::shared_ptr<CCAPIClient> client_;
    CCAPIClientOptions options_;
    std::optional<CameraCertificatePins> pins_;
};

// The session's default way to open a client: a CCAPIClient for the host, port and scheme, given
// credentials only when both the user name and the password are present (a user name alone
// gives a client that never answers a Digest challenge). Nothing is sent until the first
// operation.
std::shared_ptr<CameraClient> makeClient(const CameraClientOptions& options);
// The same, keeping to the certificate pins of cameras reached over HTTPS.
std::shared_ptr<CameraClient> makeClient(const CameraClientOptions& options,
                                         const CameraCertificatePins& pins);

} // namespace korvane
