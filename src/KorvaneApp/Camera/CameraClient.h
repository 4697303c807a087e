#pragma once

#include "Concurrency/Async.h"
#include "Concurrency/Channel.h"
#include "KorvaneApp/Camera/CameraSessionTypes.h"
#include "KorvaneApp/Camera/CameraSettingsTypes.h"
#include "KorvaneCCAPI/models/CCAPIBattery.h"
#include "KorvaneCCAPI/models/CCAPIBatteryList.h"
#include "KorvaneCCAPI/models/CCAPIBinaryResponse.h"
#include "KorvaneCCAPI/models/CCAPIConnectionSnapshot.h"
#include "KorvaneCCAPI/models/CCAPIContentInfo.h"
#include "KorvaneCCAPI/models/CCAPIContentType.h"
#include "KorvaneCCAPI/models/CCAPIContentsNumber.h"
#include "KorvaneCCAPI/models/CCAPIControlStatus.h"
#include "KorvaneCCAPI/models/CCAPICurrentDirectory.h"
#include "KorvaneCCAPI/models/CCAPICurrentStorage.h"
#include "KorvaneCCAPI/models/CCAPIDateTime.h"
#include "KorvaneCCAPI/models/CCAPIDeviceInformation.h"
#include "KorvaneCCAPI/models/CCAPIDirectoryName.h"
#include "KorvaneCCAPI/models/CCAPIEvent.h"
#include "KorvaneCCAPI/models/CCAPIFlickerDetectionResult.h"
#include "KorvaneCCAPI/models/CCAPIGPS.h"
#include "KorvaneCCAPI/models/CCAPIHFFlickerDetectionResult.h"
#include "KorvaneCCAPI/models/CCAPILens.h"
#include "KorvaneCCAPI/models/CCAPILiveViewUnit.h"
#include "KorvaneCCAPI/models/CCAPIMovieNumber.h"
#include "KorvaneCCAPI/models/CCAPIPathList.h"
#include "KorvaneCCAPI/models/CCAPIPictureStyleDetail.h"
#include "KorvaneCCAPI/models/CCAPIPowerZoomSettingValue.h"
#include "KorvaneCCAPI/models/CCAPIPowerZoomStatus.h"
#include "KorvaneCCAPI/models/CCAPIRangeSetting.h"
#include "KorvaneCCAPI/models/CCAPIRecordable.h"
#include "KorvaneCCAPI/models/CCAPIRootEndpoint.h"
#include "KorvaneCCAPI/models/CCAPISettingValue.h"
#include "KorvaneCCAPI/models/CCAPIShootingSettings.h"
#include "KorvaneCCAPI/models/CCAPIStillImageQuality.h"
#include "KorvaneCCAPI/models/CCAPIStillImageQualitySetting.h"
#include "KorvaneCCAPI/models/CCAPIStorageList.h"
#include "KorvaneCCAPI/models/CCAPITemperature.h"
#include "KorvaneCCAPI/models/CCAPIWhiteBalanceShiftSetting.h"
#include "KorvaneCCAPI/models/CCAPIZoomControl.h"
#include "KorvaneCCAPI/streams/CCAPIMultipartParser.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

// A folder on a card: contents/<storage>[/<folder>]/<directory>.
struct CameraDirectoryLocation {
    std::string storage;
    std::optional<std::string> folder;
    std::string directory;

    bool operator==(const CameraDirectoryLocation&) const = default;
};

// A file in a folder on a card.
struct CameraContentLocation {
    CameraDirectoryLocation directory;
    std::string file;

    bool operator==(const CameraContentLocation&) const = default;
};

// Everything the camera session asks of a camera. Every operation may fail with the camera
// client's CCAPIError, passed on as it came; the session decides what may run side by side.
class CameraClient {
public:
    virtual ~CameraClient() = default;

    // Connection and capabilities.
    virtual Async<CCAPIConnectionSnapshot> connect() = 0;
    virtual Async<CCAPIDeviceInformation> deviceInformation() = 0;
    virtual Async<CCAPIStorageList> storage() = 0;
    virtual Async<CCAPILens> lens() = 0;
    // Whether the camera's listing names the endpoint suffix; sends nothing.
    virtual Async<bool> supports(std::string suffix) = 0;
    // Forgets the Digest challenge; sends nothing.
    virtual Async<void> resetAuthentication() = 0;
    // `changed` is called (on any thread, never blocking) each time a new connection to a camera
    // reached over HTTPS is refused because its certificate is not the one trusted: every request
    // that needs a new connection fails from then on. Nothing for a camera over plain HTTP.
    virtual void watchCertificate(std::function<void()> changed) { (void)changed; }
    // The certificate a handshake refused in place of the trusted one, with the one trusted; none
    // while no handshake refused one.
    virtual std::optional<CameraCertificateChange> certificateChange() const { return std::nullopt; }
    virtual Async<CCAPIEndpointListing> listEndpoints() = 0;

    // Events and live view.
    virtual Async<CCAPIEvent> pollEvent(bool continuing, std::optional<std::string> timeout) = 0;
    virtual Async<void> startLiveView(std::string liveViewSize, std::string cameraDisplay) = 0;
    virtual Async<ThrowingStream<CCAPIMultipartParser::Body>> liveViewMultipartStream() = 0;
    virtual Async<void> stopLiveViewMultipart() = 0;
    virtual Async<ThrowingStream<CCAPILiveViewUnit>> liveViewScrollDetailStream(std::string kind) = 0;
    virtual Async<void> stopLiveViewScrollDetail() = 0;
    virtual Async<void> setAFFramePosition(std::int64_t x, std::int64_t y) = 0;
    virtual Async<void> clickWhiteBalance(std::int64_t x, std::int64_t y) = 0;
    virtual Async<void> angleInformation(std::string action) = 0;

    // Device status.
    virtual Async<CCAPICurrentStorage> currentStorage() = 0;
    virtual Async<CCAPICurrentDirectory> currentDirectory() = 0;
    virtual Async<CCAPIBattery> battery() = 0;
    virtual Async<CCAPIBatteryList> batteryList() = 0;
    virtual Async<CCAPITemperature> temperature() = 0;
    virtual Async<CCAPIPowerZoomStatus> powerZoomStatus() = 0;

    // Camera functions. A function or movie number key the camera session does not know fails
    // notActivated before anything is sent.
    // The registered name of the field: its one text.
    virtual Async<std::string> identity(CameraIdentityField field) = 0;
    virtual Async<void> setIdentity(CameraIdentityField field, std::string value) = 0;
    virtual Async<void> clearIdentity(CameraIdentityField field) = 0;
    virtual Async<CCAPIDateTime> dateTime() = 0;
    virtual Async<void> setDateTime(std::string datetime, bool dst) = 0;
    virtual Async<void> formatCard(std::string storage) = 0;
    virtual Async<void> cleanSensor(bool powerOffAfterwards) = 0;
    virtual Async<CCAPISettingValue<std::string>> functionValue(std::string key) = 0;
    virtual Async<void> setFunctionValue(std::string key, std::string value) = 0;
    virtual Async<CCAPIDirectoryName> createDirectory(std::string name) = 0;
    virtual Async<CCAPIMovieNumber> movieFileNumber(std::string key) = 0;
    virtual Async<void> setMovieFileNumber(std::string key, std::int64_t value) = 0;
    // The user part of file names: its one text.
    virtual Async<std::string> fileNamePart(CameraFileNamePart part) = 0;
    virtual Async<void> setFileNamePart(CameraFileNamePart part, std::string value) = 0;
    virtual Async<CCAPISettingValue<std::string>> exposureIncrement(CameraIncrementKind kind) = 0;

    // Shooting settings and information.
    virtual Async<CCAPIShootingSettings> shootingSettings() = 0;
    virtual Async<CCAPISettingValue<std::string>> shootingSetting(std::string key) = 0;
    virtual Async<void> setShootingSetting(std::string key, std::string value) = 0;
    virtual Async<CCAPIRangeSetting> shootingSettingRange(std::string key) = 0;
    virtual Async<void> setShootingSettingInt(std::string key, std::int64_t value) = 0;
    virtual Async<CCAPIStillImageQualitySetting> stillImageQuality() = 0;
    virtual Async<void> setStillImageQuality(CCAPIStillImageQuality quality) = 0;
    virtual Async<CCAPIWhiteBalanceShiftSetting> whiteBalanceShift() = 0;
    virtual Async<void> setWhiteBalanceShift(std::int64_t blueAmber, std::int64_t magentaGreen) = 0;
    virtual Async<CCAPIPictureStyleDetail> pictureStyleDetail(std::string style) = 0;
    virtual Async<void> setPictureStyleDetail(std::string style, CCAPIPictureStyleParameters parameters) = 0;
    virtual Async<CCAPIPictureStyleDefaults> resetPictureStyleDetail(std::string style) = 0;
    virtual Async<CCAPISettingValue<std::string>> basePictureStyle(std::string style) = 0;
    virtual Async<CCAPIPowerZoomSettingValue> powerZoomSetting() = 0;
    virtual Async<void> setPowerZoomSetting(std::optional<std::string> speed, std::int64_t level) = 0;
    virtual Async<CCAPIRecordable> recordable() = 0;

    // Shooting control.
    virtual Async<void> shutterButton(bool af) = 0;
    virtual Async<void> shutterButtonManual(std::string action, bool af) = 0;
    virtual Async<void> recButton(std::string action) = 0;
    virtual Async<void> autoFocus(std::string action) = 0;
    virtual Async<void> driveFocus(std::string value) = 0;
    virtual Async<void> setMovieMode(std::string action) = 0;
    virtual Async<CCAPIControlStatus> ignoreShootingModeDialModeStatus() = 0;
    virtual Async<void> setIgnoreShootingModeDialMode(std::string action) = 0;
    virtual Async<std::optional<std::string>> powerZoom(std::string value) = 0;
    virtual Async<CCAPIZoomControl> zoomControl() = 0;
    virtual Async<std::optional<std::int64_t>> setZoom(std::int64_t value) = 0;
    virtual Async<CCAPIFlickerDetectionResult> flickerDetection(std::string action) = 0;
    virtual Async<CCAPIHFFlickerDetectionResult> hfFlickerDetection(std::string action,
                                                                    std::optional<bool> applyResult) = 0;
    virtual Async<void> controlHFFlickerTv(std::string value) = 0;

    // The contents of the cards.
    virtual Async<CCAPIPathList> storages() = 0;
    virtual Async<CCAPIPathList> directories(std::string storage) = 0;
    virtual Async<CCAPIContentsNumber> contentCount(CameraDirectoryLocation directory,
                                                    std::optional<CCAPIContentType> type) = 0;
    virtual Async<CCAPIPathList> contentPage(CameraDirectoryLocation directory,
                                             std::optional<CCAPIContentType> type, std::int64_t page) = 0;
    virtual Async<CCAPIContentInfo> contentInfo(CameraContentLocation content) = 0;
    virtual Async<CCAPIBinaryResponse> contentData(CameraContentLocation content,
                                                   CCAPIContentDataKind kind) = 0;
    // The file written into the destination as it comes; a camera that sends more than
    // `maximumSize` bytes (when given) is cut off there with CCAPIError::answerTooLarge.
    virtual Async<void> download(CameraContentLocation content, std::filesystem::path destination,
                                 std::optional<std::uint64_t> maximumSize) = 0;
    virtual Async<void> rotate(CameraContentLocation content, std::int64_t degrees) = 0;
    virtual Async<void> setProtected(CameraContentLocation content, bool on) = 0;
    virtual Async<void> setArchived(CameraContentLocation content, bool on) = 0;
    virtual Async<void> setRating(CameraContentLocation content, std::string rating) = 0;
    virtual Async<void> setGPS(CameraContentLocation content, CCAPIGPS gps) = 0;
    virtual Async<void> setDescription(CameraContentLocation content, std::string description) = 0;
    virtual Async<void> deleteContent(CameraContentLocation content) = 0;
    virtual Async<void> deleteDirectory(CameraDirectoryLocation directory) = 0;
};

// What the camera session needs to open a client.
struct CameraClientOptions {
    std::string host;
    int port = 0;
    bool useTLS = false;
    std::optional<std::string> username;
    std::optional<std::string> password;

    bool operator==(const CameraClientOptions&) const = default;
};

// The endpoint listing as the camera information page shows it: one entry per endpoint suffix
// (what follows "/ccapi/ver<digits>/" in an entry's path, or its URL, without one trailing
// slash), with the methods any version allows (GET, POST, PUT, DELETE in that order) and the
// versions listing it, sorted by suffix as English text. Entries without such a path are left out.
std::vector<CameraEndpointSummary> summarizeCameraEndpoints(const CCAPIEndpointListing& listing);

} // namespace korvane
