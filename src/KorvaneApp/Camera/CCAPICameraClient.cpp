/*
 * Carries out camera requests by handing a shared CCAPIClient and the caller's arguments to the
 * client itself or to free endpoint functions of the korvane namespace, and gives back their
 * tasks. Function settings and movie numbers are found by text key in two constant tables, while
 * identity fields, file name parts and increments are chosen by enum switches; a key or enum value
 * that matches nothing ends in a CCAPIError before a request is made. Connecting with certificate
 * pins has its own path, which uses the stored options and pins once the attempt has ended. The
 * two makeClient functions at the end decide whether an object has pins, and so which path
 * connect() takes.
 */
#include "KorvaneApp/Camera/CCAPICameraClient.h"

#include "Concurrency/CancellationError.h"
#include "KorvaneApp/Camera/CameraCertificateTrust.h"
#include "KorvaneCCAPI/endpoints/CCAPIAddressingEndpoints.h"
#include "KorvaneCCAPI/endpoints/CCAPIContentsEndpoints.h"
#include "KorvaneCCAPI/endpoints/CCAPIDeviceStatusEndpoints.h"
#include "KorvaneCCAPI/endpoints/CCAPIEventEndpoints.h"
#include "KorvaneCCAPI/endpoints/CCAPIFunctionEndpoints.h"
#include "KorvaneCCAPI/endpoints/CCAPILiveViewEndpoints.h"
#include "KorvaneCCAPI/endpoints/CCAPIShootingControlEndpoints.h"
#include "KorvaneCCAPI/endpoints/CCAPIShootingSettingsEndpoints.h"
#include "KorvaneCCAPI/endpoints/CCAPIStructuredSettingsEndpoints.h"
#include "KorvaneCCAPI/errors/CCAPIError.h"
#include "KorvaneCCAPI/transport/CCAPIClient.h"

#include <string_view>
#include <utility>

namespace korvane {

namespace {

using Client = std::shared_ptr<CCAPIClient>;

// The function settings the session may name, compared as exact text; each is read as a text
// value with its allowed values and written as a text value under "functions/<key>".
struct FunctionSetting {
    // Views a string literal of the table below, so it stays valid for the whole run of the
    // program.
    std::string_view key;
    // The client is taken by value, so a call copies the shared pointer and the endpoint function
    // holds its own share. An endpoint with another result type does not fit into this table.
    Async<CCAPISettingValue<std::string>> (*read)(Client);
    Async<void> (*write)(Client, std::string);
};

// A new text setting needs just a row here, since functionValue and setFunctionValue work from the
// table. Keys must differ: with two equal keys the earlier row would win and the later one could
// not be reached.
constexpr FunctionSetting functionSettings[] = {
    {"beep", &beep, &setBeep},
    {"autopoweroff", &autoPowerOff, &setAutoPowerOff},
    {"displayoff", &displayOff, &setDisplayOff},
    {"screendimmer", &screenDimmer, &setScreenDimmer},
    {"viewfinderoff", &viewfinderOff, &setViewfinderOff},
    {"fanmode", &fanMode, &setFanMode},
    {"fanspeed", &fanSpeed, &setFanSpeed},
    {"recordfunctions/separate", &recordFunctionsSeparate, &setRecordFunctionsSeparate},
    {"recordfunctions/stillimage", &recordFunctionsStillImage, &setRecordFunctionsStillImage},
    {"recordfunctions/movie", &recordFunctionsMovie, &setRecordFunctionsMovie},
    {"cardselection/stillimage", &cardSelectionStillImage, &setCardSelectionStillImage},
    {"cardselection/movie", &cardSelectionMovie, &setCardSelectionMovie},
    {"directory/directoryselection", &directorySelection, &setDirectorySelection},
    {"filename/stills/filename", &stillFileName, &setStillFileName},
};

// The movie's reel and clip numbers, read and written as integers.
struct MovieNumber {
    std::string_view key;
    Async<CCAPIMovieNumber> (*read)(Client);
    // Takes an integer where a FunctionSetting takes text, which is why these keys have a table of
    // their own.
    Async<void> (*write)(Client, std::int64_t);
};

// These two keys are unknown to functionValue, just as "beep" is unknown to movieFileNumber: each
// lookup searches one table.
constexpr MovieNumber movieNumbers[] = {
    {"filename/movies/reelnum", &movieReelNumber, &setMovieReelNumber},
    {"filename/movies/clipnum", &movieClipNumber, &setMovieClipNumber},
};

// The entry whose key is exactly the text; an unknown key fails as the camera would answer an
// endpoint it does not have, before anything is sent.
template <class Entry, std::size_t N> const Entry& entryFor(const Entry (&table)[N], std::string_view key) {
    // Compares row by row from the top. In functionSettings "fanspeed" misses six rows and returns
    // the seventh, while "FanSpeed" misses all fourteen and falls through to the throw. The
    // returned reference points into a constant table, so callers may keep it across a co_await.
    for (const auto& entry : table) {
        if (entry.key == key) {
            return entry;
        }
    }
    throw CCAPIError::notActivated();
}

// Gives the enum setters a task that fails. The co_return is not reached, but its presence makes
// the function a coroutine, so the exception goes through the task instead of leaving at the call;
// without it this would be a plain function that throws at once.
Async<void> refused() {
    throw CCAPIError::invalidRequest();
    co_return;
}
// Does the same as refused() for exposureIncrement, whose task carries a setting value; the empty
// value after the throw is there to make this a coroutine of that type and is not returned.
Async<CCAPISettingValue<std::string>> refusedIncrement() {
    throw CCAPIError::invalidRequest();
    co_return CCAPISettingValue<std::string>{};
}

// Wraps the bare list of paths in the CCAPIPathList that the content methods promise. The task is
// taken by value so that it lives in this coroutine's frame until it has been awaited; a failure
// inside it passes through unchanged.
Async<CCAPIPathList> pathList(Async<std::vector<std::string>> paths) {
    co_return CCAPIPathList{co_await std::move(paths)};
}

} // namespace

// Takes no pins, so connect() goes straight to the client and certificateChange() has nothing to
// report.
CCAPICameraClient::CCAPICameraClient(std::shared_ptr<CCAPIClient> client)
    : client_(std::move(client)) {}

// The options should be those the client was built from, pin included, as makeClient passes them:
// the certificate functions receive them side by side with the client.
CCAPICameraClient::CCAPICameraClient(std::shared_ptr<CCAPIClient> client, CCAPIClientOptions options,
                                     CameraCertificatePins pins)
    : client_(std::move(client))
    , options_(std::move(options))
    , pins_(std::move(pins)) {}

// With pins, the body still uses options_, client_ and pins_ after the client's connect has been
// awaited, so this object must outlive the returned task.
Async<CCAPIConnectionSnapshot> CCAPICameraClient::connect() {
    if (!pins_) {
        co_return co_await client_->connect();
    }
    // Declared outside the try block because the failure is handled after it, when the handler has
    // already ended.
    std::exception_ptr failure;
    try {
        CCAPIConnectionSnapshot snapshot = co_await client_->connect();
        // Runs after a successful connect, so a failed attempt does not get this far. It stands
        // inside the try block: if it throws, the whole connect fails and the snapshot is not
        // returned.
        keepCertificatePin(options_, *client_, *pins_);
        co_return snapshot;
    } catch (const CancellationError&) {
        // Cancellation goes on unchanged. This handler has to come before the catch-all, which
        // would otherwise pass the cancellation to certificateFailure like a connection error.
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    // What the caller sees is the exception certificateFailure returns for the caught one. That
    // result must not be null, since rethrow_exception has no defined behavior for a null pointer.
    // Control does not get past this line, so no co_return follows.
    std::rethrow_exception(certificateFailure(options_, *client_, failure));
}
// Not a coroutine: the client is called at once and its own task is returned, so no frame is added
// here. The plain forwarding methods below work the same way.
Async<CCAPIDeviceInformation> CCAPICameraClient::deviceInformation() {
    return client_->deviceInformation();
}
Async<CCAPIStorageList> CCAPICameraClient::storage() {
    return client_->storage();
}
Async<CCAPILens> CCAPICameraClient::lens() {
    return client_->lens();
}
Async<bool> CCAPICameraClient::supports(std::string suffix) {
    return client_->hasEndpoint(std::move(suffix));
}
Async<void> CCAPICameraClient::resetAuthentication() {
    return client_->resetChallenge();
}
// Registers the callback whether or not there are pins, although certificateChange() can yield a
// change just for an object with pins.
void CCAPICameraClient::watchCertificate(std::function<void()> changed) {
    client_->onCertificateRefused(std::move(changed));
}
// Asks the client anew at each call and stores nothing here, so the answer follows the client's
// present state.
std::optional<CameraCertificateChange> CCAPICameraClient::certificateChange() const {
    return pins_ ? refusedCertificate(options_, *client_) : std::nullopt;
}
// The development listing at ver100, else the root listing when the camera answers 404, 400 or
// 405; either rebuilds the client's endpoint table.
Async<CCAPIEndpointListing> CCAPICameraClient::listEndpoints() {
    return client_->loadEndpointListing();
}

// The korvane:: prefix is required wherever a method and the endpoint function share a name.
// Inside the class the plain name finds the method first and hides the free function, so the call
// would not compile.
Async<CCAPIEvent> CCAPICameraClient::pollEvent(bool continuing, std::optional<std::string> timeout) {
    return korvane::pollEvent(client_, continuing, std::move(timeout));
}
Async<void> CCAPICameraClient::startLiveView(std::string liveViewSize, std::string cameraDisplay) {
    return korvane::startLiveView(client_, std::move(liveViewSize), std::move(cameraDisplay));
}
Async<ThrowingStream<CCAPIMultipartParser::Body>> CCAPICameraClient::liveViewMultipartStream() {
    return korvane::liveViewMultipartStream(client_);
}
Async<void> CCAPICameraClient::stopLiveViewMultipart() {
    return korvane::stopLiveViewMultipart(client_);
}
Async<ThrowingStream<CCAPILiveViewUnit>> CCAPICameraClient::liveViewScrollDetailStream(std::string kind) {
    return korvane::liveViewScrollDetailStream(client_, std::move(kind));
}
Async<void> CCAPICameraClient::stopLiveViewScrollDetail() {
    return korvane::stopLiveViewScrollDetail(client_);
}
// Both coordinates go on as given; no range is checked here, and because they have the same type,
// swapping them would compile unnoticed.
Async<void> CCAPICameraClient::setAFFramePosition(std::int64_t x, std::int64_t y) {
    return korvane::setAFFramePosition(client_, x, y);
}
Async<void> CCAPICameraClient::clickWhiteBalance(std::int64_t x, std::int64_t y) {
    return korvane::clickWhiteBalance(client_, x, y);
}
Async<void> CCAPICameraClient::angleInformation(std::string action) {
    return korvane::angleInformation(client_, std::move(action));
}

Async<CCAPICurrentStorage> CCAPICameraClient::currentStorage() {
    return korvane::currentStorage(client_);
}
Async<CCAPICurrentDirectory> CCAPICameraClient::currentDirectory() {
    return korvane::currentDirectory(client_);
}
Async<CCAPIBattery> CCAPICameraClient::battery() {
    return korvane::battery(client_);
}
Async<CCAPIBatteryList> CCAPICameraClient::batteryList() {
    return korvane::batteryList(client_);
}
Async<CCAPITemperature> CCAPICameraClient::temperature() {
    return korvane::temperature(client_);
}
Async<CCAPIPowerZoomStatus> CCAPICameraClient::powerZoomStatus() {
    return korvane::powerZoomStatus(client_);
}

// A value of a kind that no case names is refused like a request that cannot be formed.
Async<std::string> CCAPICameraClient::identity(CameraIdentityField field) {
    // The four endpoints answer with different types, so each case awaits its response and takes
    // out the one text field. That is why this method is a coroutine, while the setter below can
    // return the endpoint's task directly.
    switch (field) {
    case CameraIdentityField::ownername:
        co_return (co_await registeredOwnerName(client_)).ownername;
    case CameraIdentityField::author:
        co_return (co_await registeredAuthor(client_)).author;
    case CameraIdentityField::copyright:
        co_return (co_await registeredCopyright(client_)).copyright;
    case CameraIdentityField::nickname:
        co_return (co_await registeredNickname(client_)).nickname;
    }
    // A plain throw is enough here, as the method is a coroutine and the exception ends up in its
    // task.
    throw CCAPIError::invalidRequest();
}
// Not a coroutine, so a throw in this body would leave at the call, before the caller has a task
// to await. The fallback therefore returns refused(), which keeps the failure inside the task as
// identity() does.
Async<void> CCAPICameraClient::setIdentity(CameraIdentityField field, std::string value) {
    switch (field) {
    case CameraIdentityField::ownername:
        return setRegisteredOwnerName(client_, std::move(value));
    case CameraIdentityField::author:
        return setRegisteredAuthor(client_, std::move(value));
    case CameraIdentityField::copyright:
        return setRegisteredCopyright(client_, std::move(value));
    case CameraIdentityField::nickname:
        return setRegisteredNickname(client_, std::move(value));
    }
    return refused();
}
// Calls a separate delete function for the field instead of writing an empty text through
// setIdentity.
Async<void> CCAPICameraClient::clearIdentity(CameraIdentityField field) {
    switch (field) {
    case CameraIdentityField::ownername:
        return deleteRegisteredOwnerName(client_);
    case CameraIdentityField::author:
        return deleteRegisteredAuthor(client_);
    case CameraIdentityField::copyright:
        return deleteRegisteredCopyright(client_);
    case CameraIdentityField::nickname:
        return deleteRegisteredNickname(client_);
    }
    return refused();
}
Async<CCAPIDateTime> CCAPICameraClient::dateTime() {
    return korvane::dateTime(client_);
}
Async<void> CCAPICameraClient::setDateTime(std::string datetime, bool dst) {
    return korvane::setDateTime(client_, std::move(datetime), dst);
}
Async<void> CCAPICameraClient::formatCard(std::string storage) {
    return korvane::formatCard(client_, std::move(storage));
}
Async<void> CCAPICameraClient::cleanSensor(bool powerOffAfterwards) {
    return korvane::cleanSensor(client_, powerOffAfterwards);
}
// Being a coroutine, it delivers the lookup's notActivated error through the task. For "fanmode"
// it finds that row and awaits fanMode(client_); the setting's value and allowed values come back
// as the endpoint gives them.
Async<CCAPISettingValue<std::string>> CCAPICameraClient::functionValue(std::string key) {
    const auto& setting = entryFor(functionSettings, key);
    co_return co_await setting.read(client_);
}
// The key is resolved first, so an unknown one fails before the write function is called. The
// value is not compared with the allowed values here.
Async<void> CCAPICameraClient::setFunctionValue(std::string key, std::string value) {
    const auto& setting = entryFor(functionSettings, key);
    co_await setting.write(client_, std::move(value));
}
Async<CCAPIDirectoryName> CCAPICameraClient::createDirectory(std::string name) {
    return korvane::createDirectory(client_, std::move(name));
}
// Searches movieNumbers alone, so any key other than "filename/movies/reelnum" and
// "filename/movies/clipnum" fails with notActivated.
Async<CCAPIMovieNumber> CCAPICameraClient::movieFileNumber(std::string key) {
    const auto& number = entryFor(movieNumbers, key);
    co_return co_await number.read(client_);
}
// The number is passed on without a range check; a zero or negative value reaches the endpoint
// function as it is.
Async<void> CCAPICameraClient::setMovieFileNumber(std::string key, std::int64_t value) {
    const auto& number = entryFor(movieNumbers, key);
    co_await number.write(client_, value);
}

// Awaits and unwraps like identity(), because the four responses name their text differently: the
// movie index, for example, is in the field index and not in one named after the enum value.
Async<std::string> CCAPICameraClient::fileNamePart(CameraFileNamePart part) {
    switch (part) {
    case CameraFileNamePart::usersetting1:
        co_return (co_await stillFileNameUserSetting1(client_)).usersetting1;
    case CameraFileNamePart::usersetting2:
        co_return (co_await stillFileNameUserSetting2(client_)).usersetting2;
    case CameraFileNamePart::movieindex:
        co_return (co_await movieFileNameIndex(client_)).index;
    case CameraFileNamePart::movieuserdefined:
        co_return (co_await movieFileNameUserDefined(client_)).userdefined;
    }
    throw CCAPIError::invalidRequest();
}
// Returns the endpoint's task directly and uses refused() for an unnamed value, for the same
// reason as setIdentity. The text is not checked for length or characters here.
Async<void> CCAPICameraClient::setFileNamePart(CameraFileNamePart part, std::string value) {
    switch (part) {
    case CameraFileNamePart::usersetting1:
        return setStillFileNameUserSetting1(client_, std::move(value));
    case CameraFileNamePart::usersetting2:
        return setStillFileNameUserSetting2(client_, std::move(value));
    case CameraFileNamePart::movieindex:
        return setMovieFileNameIndex(client_, std::move(value));
    case CameraFileNamePart::movieuserdefined:
        return setMovieFileNameUserDefined(client_, std::move(value));
    }
    return refused();
}
// All five endpoints share one result type, so their tasks can be returned without awaiting and no
// coroutine is needed. The fallback needs refusedIncrement(), as the task of refused() carries no
// value.
Async<CCAPISettingValue<std::string>> CCAPICameraClient::exposureIncrement(CameraIncrementKind kind) {
    switch (kind) {
    case CameraIncrementKind::av:
        return avExposureIncrements(client_);
    case CameraIncrementKind::tv:
        return tvExposureIncrements(client_);
    case CameraIncrementKind::exposure:
        return exposureCompensationIncrements(client_);
    case CameraIncrementKind::flashexposure:
        return flashExposureIncrements(client_);
    case CameraIncrementKind::iso:
        return isoIncrements(client_);
    }
    return refusedIncrement();
}

Async<CCAPIShootingSettings> CCAPICameraClient::shootingSettings() {
    return korvane::shootingSettings(client_);
}
// Unlike functionValue, this passes the key on without looking it up in a table, so whether a key
// is acceptable is decided beyond this class.
Async<CCAPISettingValue<std::string>> CCAPICameraClient::shootingSetting(std::string key) {
    return korvane::shootingSetting(client_, std::move(key));
}
Async<void> CCAPICameraClient::setShootingSetting(std::string key, std::string value) {
    return korvane::setShootingSetting(client_, std::move(key), std::move(value));
}
Async<CCAPIRangeSetting> CCAPICameraClient::shootingSettingRange(std::string key) {
    return korvane::shootingSettingRange(client_, std::move(key));
}
// The integer counterpart of setShootingSetting. Nothing here converts between the two forms, so
// the caller has to pick the method that suits the key.
Async<void> CCAPICameraClient::setShootingSettingInt(std::string key, std::int64_t value) {
    return korvane::setShootingSettingInt(client_, std::move(key), value);
}
Async<CCAPIStillImageQualitySetting> CCAPICameraClient::stillImageQuality() {
    return korvane::stillImageQuality(client_);
}
Async<void> CCAPICameraClient::setStillImageQuality(CCAPIStillImageQuality quality) {
    return korvane::setStillImageQuality(client_, std::move(quality));
}
Async<CCAPIWhiteBalanceShiftSetting> CCAPICameraClient::whiteBalanceShift() {
    return korvane::whiteBalanceShift(client_);
}
// Blue-amber comes first and magenta-green second. Both are integers of the same type, so the
// compiler would not notice an exchange.
Async<void> CCAPICameraClient::setWhiteBalanceShift(std::int64_t blueAmber, std::int64_t magentaGreen) {
    return korvane::setWhiteBalanceShift(client_, blueAmber, magentaGreen);
}
Async<CCAPIPictureStyleDetail> CCAPICameraClient::pictureStyleDetail(std::string style) {
    return korvane::pictureStyleDetail(client_, std::move(style));
}
Async<void> CCAPICameraClient::setPictureStyleDetail(std::string style,
                                                     CCAPIPictureStyleParameters parameters) {
    return korvane::setPictureStyleDetail(client_, std::move(style), std::move(parameters));
}
Async<CCAPIPictureStyleDefaults> CCAPICameraClient::resetPictureStyleDetail(std::string style) {
    return korvane::resetPictureStyleDetail(client_, std::move(style));
}
Async<CCAPISettingValue<std::string>> CCAPICameraClient::basePictureStyle(std::string style) {
    return korvane::basePictureStyle(client_, std::move(style));
}
Async<CCAPIPowerZoomSettingValue> CCAPICameraClient::powerZoomSetting() {
    return korvane::powerZoomSetting(client_);
}
// The speed may be left out and goes on as an empty optional, while the level has to be given in
// every call.
Async<void> CCAPICameraClient::setPowerZoomSetting(std::optional<std::string> speed, std::int64_t level) {
    return korvane::setPowerZoomSetting(client_, std::move(speed), level);
}
Async<CCAPIRecordable> CCAPICameraClient::recordable() {
    return korvane::recordable(client_);
}

Async<void> CCAPICameraClient::shutterButton(bool af) {
    return korvane::shutterButton(client_, af);
}
Async<void> CCAPICameraClient::shutterButtonManual(std::string action, bool af) {
    return korvane::shutterButtonManual(client_, std::move(action), af);
}
Async<void> CCAPICameraClient::recButton(std::string action) {
    return korvane::recButton(client_, std::move(action));
}
Async<void> CCAPICameraClient::autoFocus(std::string action) {
    return korvane::autoFocus(client_, std::move(action));
}
Async<void> CCAPICameraClient::driveFocus(std::string value) {
    return korvane::driveFocus(client_, std::move(value));
}
Async<void> CCAPICameraClient::setMovieMode(std::string action) {
    return korvane::setMovieMode(client_, std::move(action));
}
Async<CCAPIControlStatus> CCAPICameraClient::ignoreShootingModeDialModeStatus() {
    return korvane::ignoreShootingModeDialModeStatus(client_);
}
Async<void> CCAPICameraClient::setIgnoreShootingModeDialMode(std::string action) {
    return korvane::setIgnoreShootingModeDialMode(client_, std::move(action));
}
Async<std::optional<std::string>> CCAPICameraClient::powerZoom(std::string value) {
    return korvane::powerZoom(client_, std::move(value));
}
Async<CCAPIZoomControl> CCAPICameraClient::zoomControl() {
    return korvane::zoomControl(client_);
}
// Forwards to korvane::zoom, whose name differs from the method's. The optional result is passed
// through, so a caller must be ready for a success that carries no number.
Async<std::optional<std::int64_t>> CCAPICameraClient::setZoom(std::int64_t value) {
    return korvane::zoom(client_, value);
}
Async<CCAPIFlickerDetectionResult> CCAPICameraClient::flickerDetection(std::string action) {
    return korvane::flickerDetection(client_, std::move(action));
}
// Passes applyResult on with its three states: absent, true and false. An absent value is not
// turned into false here.
Async<CCAPIHFFlickerDetectionResult> CCAPICameraClient::hfFlickerDetection(std::string action,
                                                                           std::optional<bool> applyResult) {
    return korvane::hfFlickerDetection(client_, std::move(action), applyResult);
}
Async<void> CCAPICameraClient::controlHFFlickerTv(std::string value) {
    return korvane::controlHFFlickerTv(client_, std::move(value));
}

// The content endpoints that list paths yield a vector of strings; pathList() turns it into the
// result type, here and in directories() and contentPage().
Async<CCAPIPathList> CCAPICameraClient::storages() {
    return pathList(korvane::contentStorages(client_));
}
Async<CCAPIPathList> CCAPICameraClient::directories(std::string storage) {
    return pathList(korvane::contentDirectories(client_, std::move(storage)));
}
// Moves the three parts out of its own copy of the location, so the caller's object is untouched
// unless it was moved in. An absent type is passed on as absent.
Async<CCAPIContentsNumber> CCAPICameraClient::contentCount(CameraDirectoryLocation directory,
                                                           std::optional<CCAPIContentType> type) {
    return korvane::contentsNumber(client_, std::move(directory.storage), std::move(directory.directory),
                                   std::move(directory.folder), type);
}
// Hands over the one page asked for: the number goes on unchanged, and no further pages are
// fetched or joined here.
Async<CCAPIPathList> CCAPICameraClient::contentPage(CameraDirectoryLocation directory,
                                                    std::optional<CCAPIContentType> type, std::int64_t page) {
    return pathList(korvane::contentList(client_, std::move(directory.storage),
                                         std::move(directory.directory), std::move(directory.folder), type,
                                         page));
}
// The file goes before the folder in these calls, whereas the directory functions take the folder
// straight after the directory. Keep this order when adding a content method.
Async<CCAPIContentInfo> CCAPICameraClient::contentInfo(CameraContentLocation content) {
    // Refers to a part of the by-value parameter, which ends when this plain function returns,
    // possibly before the task is done. The strings are therefore moved into the call, and nothing
    // may use the reference later.
    auto& where = content.directory;
    return korvane::contentInfo(client_, std::move(where.storage), std::move(where.directory),
                                std::move(content.file), std::move(where.folder));
}
Async<CCAPIBinaryResponse> CCAPICameraClient::contentData(CameraContentLocation content,
                                                          CCAPIContentDataKind kind) {
    auto& where = content.directory;
    return korvane::contentData(client_, std::move(where.storage), std::move(where.directory),
                                std::move(content.file), std::move(where.folder), kind);
}
// Without a maximum size the empty optional is passed on, and no limit is put in its place here.
// The destination is not examined before the call either.
Async<void> CCAPICameraClient::download(CameraContentLocation content, std::filesystem::path destination,
                                        std::optional<std::uint64_t> maximumSize) {
    auto& where = content.directory;
    return korvane::downloadContent(client_, std::move(where.storage), std::move(where.directory),
                                    std::move(content.file), std::move(where.folder), std::move(destination),
                                    maximumSize);
}
// The angle is handed over as given, with no rounding or reduction, so 450 is not turned into 90
// here.
Async<void> CCAPICameraClient::rotate(CameraContentLocation content, std::int64_t degrees) {
    auto& where = content.directory;
    return korvane::rotateContent(client_, std::move(where.storage), std::move(where.directory),
                                  std::move(content.file), std::move(where.folder), degrees);
}
Async<void> CCAPICameraClient::setProtected(CameraContentLocation content, bool on) {
    auto& where = content.directory;
    return korvane::protectContent(client_, std::move(where.storage), std::move(where.directory),
                                   std::move(content.file), std::move(where.folder), on);
}
Async<void> CCAPICameraClient::setArchived(CameraContentLocation content, bool on) {
    auto& where = content.directory;
    return korvane::archiveContent(client_, std::move(where.storage), std::move(where.directory),
                                   std::move(content.file), std::move(where.folder), on);
}
// The rating is text, not a number, and is not checked against a list of allowed values here.
Async<void> CCAPICameraClient::setRating(CameraContentLocation content, std::string rating) {
    auto& where = content.directory;
    return korvane::rateContent(client_, std::move(where.storage), std::move(where.directory),
                                std::move(content.file), std::move(where.folder), std::move(rating));
}
Async<void> CCAPICameraClient::setGPS(CameraContentLocation content, CCAPIGPS gps) {
    auto& where = content.directory;
    return korvane::setContentGPS(client_, std::move(where.storage), std::move(where.directory),
                                  std::move(content.file), std::move(where.folder), std::move(gps));
}
Async<void> CCAPICameraClient::setDescription(CameraContentLocation content, std::string description) {
    auto& where = content.directory;
    return korvane::setContentXMPDescription(client_, std::move(where.storage), std::move(where.directory),
                                             std::move(content.file), std::move(where.folder),
                                             std::move(description));
}
Async<void> CCAPICameraClient::deleteContent(CameraContentLocation content) {
    auto& where = content.directory;
    return korvane::deleteContent(client_, std::move(where.storage), std::move(where.directory),
                                  std::move(content.file), std::move(where.folder));
}
// Takes a directory location, so the folder comes third and there is no file argument. No check
// for remaining contents is made before the call.
Async<void> CCAPICameraClient::deleteDirectory(CameraDirectoryLocation directory) {
    return korvane::deleteDirectory(client_, std::move(directory.storage), std::move(directory.directory),
                                    std::move(directory.folder));
}

namespace {

// Translates the app's options into the client's. Fields not set here keep the defaults of
// CCAPIClientOptions.
CCAPIClientOptions clientOptionsOf(const CameraClientOptions& options) {
    CCAPIClientOptions clientOptions{.host = options.host, .port = options.port, .useTLS = options.useTLS};
    // Credentials are set when both parts are present. A user name without a password, or the
    // reverse, leaves them unset instead of sending half a pair.
    if (options.username && options.password) {
        clientOptions.credentials = CCAPICredentials{*options.username, *options.password};
    }
    return clientOptions;
}

} // namespace

// Uses the constructor without pins, so a client made here connects without the certificate steps
// of connect().
std::shared_ptr<CameraClient> makeClient(const CameraClientOptions& options) {
    return std::make_shared<CCAPICameraClient>(CCAPIClient::make(clientOptionsOf(options)));
}

// The pins are copied into the new object, so the caller's reference need not outlive this call.
std::shared_ptr<CameraClient> makeClient(const CameraClientOptions& options,
                                         const CameraCertificatePins& pins) {
    // The pin has to be put into the options before the client is made, because the client is
    // built from them.
    CCAPIClientOptions pinned = withCertificatePin(clientOptionsOf(options), pins);
    auto client = CCAPIClient::make(pinned);
    // The options are moved here and not one line earlier: make() needs them first, and the object
    // then keeps the same values for connect() and certificateChange().
    return std::make_shared<CCAPICameraClient>(std::move(client), std::move(pinned), pins);
}

} // namespace korvane
