/*
 * Stands in for the camera behind the CameraClient interface, so that a test steers the session
 * through function members and afterwards reads back which operations it asked for. A call takes
 * one of two paths: note() writes its text into calls_ and a hook gives the answer, or refuse()
 * writes the bare name and throws. Three hooks start empty, and their methods choose between the
 * paths at the moment of the call. The mutex covers the list of calls alone, so hooks and the
 * endpoint list are to be set while no other thread uses the client. A derived fake can reach
 * note() and refuse() to record and reject in the same way.
 */
#pragma once

#include "KorvaneApp/Camera/CameraClient.h"
#include "KorvaneCCAPI/errors/CCAPIError.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace korvane::testing {

// A camera held in memory for the session's tests: it connects at once, lists the endpoints it
// is given, answers the requests the session itself sends through the hooks below and refuses
// every other operation with notActivated. Every call is recorded by name, with its arguments
// where they matter.
class FakeCameraClient : public CameraClient {
public:
    // The hooks that have a default are called without a check, so a test replaces them but does
    // not set them to nullptr: calling an empty std::function throws std::bad_function_call. A
    // replacement that is itself a coroutine lambda keeps its captures in the function object, not
    // in the coroutine frame, so the hook must stay in place until the Async it returned has
    // finished.
    std::function<Async<CCAPIConnectionSnapshot>()> onConnect = []() -> Async<CCAPIConnectionSnapshot> {
        co_return CCAPIConnectionSnapshot{.apiVersion = "ver100", .device = {.productName = "Memory Camera"}};
    };
    // Read by supports(), which compares whole strings. While the list is empty, the answer is
    // false for whatever the session asks about.
    std::vector<std::string> listed;
    std::function<Async<CCAPIBattery>()> onBattery = []() -> Async<CCAPIBattery> {
        co_return CCAPIBattery{.name = "LP-E6NH", .kind = "battery", .level = "full", .quality = "good"};
    };
    // The shutter button and the mode dial override (action words as sent).
    std::function<Async<void>(std::string)> onShutter = [](std::string) -> Async<void> { co_return; };
    // Receives the action word alone. A hook that throws inside its coroutine makes the operation
    // fail after the call was recorded, which differs from a refusal in that the test picks the
    // error.
    std::function<Async<void>(std::string)> onModeDial = [](std::string) -> Async<void> { co_return; };
    // Event polls and the device's information: refused while a test sets no answer.
    std::function<Async<CCAPIEvent>()> onPollEvent;
    // Empty at first, and emptiness is the switch: deviceInformation() tests the hook when it is
    // called, so a test can begin with a refusing camera and give the answer later, or take it
    // away again.
    std::function<Async<CCAPIDeviceInformation>()> onDeviceInformation;
    // One shooting setting by key: refused while a test sets no answer.
    std::function<Async<CCAPISettingValue<std::string>>(std::string)> onShootingSetting;

    // Returns a copy made under the lock, so a test can walk through the list while the session
    // goes on adding to it. The order is that in which note() got the lock.
    std::vector<std::string> calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }

    // A plain function, not a coroutine: the name is recorded as soon as the session makes the
    // call, whatever the returned Async does later. A hook that is no coroutine and throws
    // likewise throws out of this call.
    Async<CCAPIConnectionSnapshot> connect() override {
        note("connect");
        return onConnect();
    }
    // Leaves no entry in calls(), so tests that compare the whole list need not count the
    // session's endpoint checks. The match is exact despite the parameter's name: with
    // "shooting/control/af" listed, asking for "control/af" yields false.
    Async<bool> supports(std::string suffix) override {
        const bool found = std::find(listed.begin(), listed.end(), suffix) != listed.end();
        co_return found;
    }
    Async<CCAPIBattery> battery() override {
        note("battery");
        return onBattery();
    }
    // The record holds both arguments, as in "shutterButtonManual full_press af" for action
    // "full_press" with af true, and the same without " af" for false. The hook is not told about
    // af, so a test that cares for it has to look in calls().
    Async<void> shutterButtonManual(std::string action, bool af) override {
        note("shutterButtonManual " + action + (af ? " af" : ""));
        return onShutter(action);
    }
    Async<void> setIgnoreShootingModeDialMode(std::string action) override {
        note("setIgnoreShootingModeDialMode " + action);
        return onModeDial(action);
    }
    // A coroutine, unlike connect(): note() belongs to its body, so the entry appears when the
    // body runs. It succeeds without a hook, which lets the session end a live view here although
    // startLiveView() is refused.
    Async<void> stopLiveViewMultipart() override {
        note("stopLiveViewMultipart");
        co_return;
    }
    Async<void> stopLiveViewScrollDetail() override {
        note("stopLiveViewScrollDetail");
        co_return;
    }

    Async<CCAPIDeviceInformation> deviceInformation() override {
        // The hook is tested before anything is recorded because refuse() makes its own entry.
        // Calling note() above this test would list a refused request twice.
        if (!onDeviceInformation) {
            return refuse<CCAPIDeviceInformation>("deviceInformation");
        }
        note("deviceInformation");
        return onDeviceInformation();
    }
    // The operations without a hook throw from the call itself, before an Async exists. A caller
    // that awaits in the same expression meets the error inside the same try block; one that
    // stores the Async first meets it where it makes the call.
    Async<CCAPIStorageList> storage() override { return refuse<CCAPIStorageList>("storage"); }
    Async<CCAPILens> lens() override { return refuse<CCAPILens>("lens"); }
    Async<void> resetAuthentication() override { return refuse<void>("resetAuthentication"); }
    Async<CCAPIEndpointListing> listEndpoints() override {
        return refuse<CCAPIEndpointListing>("listEndpoints");
    }
    Async<CCAPIEvent> pollEvent(bool continuing, std::optional<std::string> timeout) override {
        // A refused poll is recorded as plain "pollEvent", whatever its arguments were. That is
        // also the entry of an answered poll with continuing false and no timeout, so the record
        // alone does not tell these two apart.
        if (!onPollEvent) {
            return refuse<CCAPIEvent>("pollEvent");
        }
        // Builds the entry from the parts that are present: continuing true with timeout "long"
        // gives "pollEvent continue long", and continuing false with the same timeout gives
        // "pollEvent long". The first operand is made a std::string because two string literals
        // cannot be joined with +.
        note(std::string("pollEvent") + (continuing ? " continue" : "") + (timeout ? " " + *timeout : ""));
        return onPollEvent();
    }
    Async<void> startLiveView(std::string, std::string) override { return refuse<void>("startLiveView"); }
    Async<ThrowingStream<CCAPIMultipartParser::Body>> liveViewMultipartStream() override {
        return refuse<ThrowingStream<CCAPIMultipartParser::Body>>("liveViewMultipartStream");
    }
    Async<ThrowingStream<CCAPILiveViewUnit>> liveViewScrollDetailStream(std::string) override {
        return refuse<ThrowingStream<CCAPILiveViewUnit>>("liveViewScrollDetailStream");
    }
    Async<void> setAFFramePosition(std::int64_t, std::int64_t) override {
        return refuse<void>("setAFFramePosition");
    }
    Async<void> clickWhiteBalance(std::int64_t, std::int64_t) override {
        return refuse<void>("clickWhiteBalance");
    }
    Async<void> angleInformation(std::string) override { return refuse<void>("angleInformation"); }
    Async<CCAPICurrentStorage> currentStorage() override {
        return refuse<CCAPICurrentStorage>("currentStorage");
    }
    Async<CCAPICurrentDirectory> currentDirectory() override {
        return refuse<CCAPICurrentDirectory>("currentDirectory");
    }
    Async<CCAPIBatteryList> batteryList() override { return refuse<CCAPIBatteryList>("batteryList"); }
    Async<CCAPITemperature> temperature() override { return refuse<CCAPITemperature>("temperature"); }
    Async<CCAPIPowerZoomStatus> powerZoomStatus() override {
        return refuse<CCAPIPowerZoomStatus>("powerZoomStatus");
    }
    // The three identity operations record their name without the field or the text, so a test can
    // tell that one was attempted but not which field it was for.
    Async<std::string> identity(CameraIdentityField) override { return refuse<std::string>("identity"); }
    Async<void> setIdentity(CameraIdentityField, std::string) override { return refuse<void>("setIdentity"); }
    Async<void> clearIdentity(CameraIdentityField) override { return refuse<void>("clearIdentity"); }
    Async<CCAPIDateTime> dateTime() override { return refuse<CCAPIDateTime>("dateTime"); }
    Async<void> setDateTime(std::string, bool) override { return refuse<void>("setDateTime"); }
    Async<void> formatCard(std::string) override { return refuse<void>("formatCard"); }
    Async<void> cleanSensor(bool) override { return refuse<void>("cleanSensor"); }
    Async<CCAPISettingValue<std::string>> functionValue(std::string) override {
        return refuse<CCAPISettingValue<std::string>>("functionValue");
    }
    Async<void> setFunctionValue(std::string, std::string) override {
        return refuse<void>("setFunctionValue");
    }
    Async<CCAPIDirectoryName> createDirectory(std::string) override {
        return refuse<CCAPIDirectoryName>("createDirectory");
    }
    Async<CCAPIMovieNumber> movieFileNumber(std::string) override {
        return refuse<CCAPIMovieNumber>("movieFileNumber");
    }
    Async<void> setMovieFileNumber(std::string, std::int64_t) override {
        return refuse<void>("setMovieFileNumber");
    }
    Async<std::string> fileNamePart(CameraFileNamePart) override {
        return refuse<std::string>("fileNamePart");
    }
    Async<void> setFileNamePart(CameraFileNamePart, std::string) override {
        return refuse<void>("setFileNamePart");
    }
    Async<CCAPISettingValue<std::string>> exposureIncrement(CameraIncrementKind) override {
        return refuse<CCAPISettingValue<std::string>>("exposureIncrement");
    }
    Async<CCAPIShootingSettings> shootingSettings() override {
        return refuse<CCAPIShootingSettings>("shootingSettings");
    }
    Async<CCAPISettingValue<std::string>> shootingSetting(std::string key) override {
        // The key is part of the entry when the hook answers, for instance "shootingSetting av",
        // and is left out when the call is refused. A test that looks for a certain key must
        // therefore set the hook, even if its answer is to throw.
        if (!onShootingSetting) {
            return refuse<CCAPISettingValue<std::string>>("shootingSetting");
        }
        note("shootingSetting " + key);
        return onShootingSetting(key);
    }
    Async<void> setShootingSetting(std::string, std::string) override {
        return refuse<void>("setShootingSetting");
    }
    Async<CCAPIRangeSetting> shootingSettingRange(std::string) override {
        return refuse<CCAPIRangeSetting>("shootingSettingRange");
    }
    Async<void> setShootingSettingInt(std::string, std::int64_t) override {
        return refuse<void>("setShootingSettingInt");
    }
    Async<CCAPIStillImageQualitySetting> stillImageQuality() override {
        return refuse<CCAPIStillImageQualitySetting>("stillImageQuality");
    }
    Async<void> setStillImageQuality(CCAPIStillImageQuality) override {
        return refuse<void>("setStillImageQuality");
    }
    Async<CCAPIWhiteBalanceShiftSetting> whiteBalanceShift() override {
        return refuse<CCAPIWhiteBalanceShiftSetting>("whiteBalanceShift");
    }
    Async<void> setWhiteBalanceShift(std::int64_t, std::int64_t) override {
        return refuse<void>("setWhiteBalanceShift");
    }
    Async<CCAPIPictureStyleDetail> pictureStyleDetail(std::string) override {
        return refuse<CCAPIPictureStyleDetail>("pictureStyleDetail");
    }
    Async<void> setPictureStyleDetail(std::string, CCAPIPictureStyleParameters) override {
        return refuse<void>("setPictureStyleDetail");
    }
    Async<CCAPIPictureStyleDefaults> resetPictureStyleDetail(std::string) override {
        return refuse<CCAPIPictureStyleDefaults>("resetPictureStyleDetail");
    }
    Async<CCAPISettingValue<std::string>> basePictureStyle(std::string) override {
        return refuse<CCAPISettingValue<std::string>>("basePictureStyle");
    }
    Async<CCAPIPowerZoomSettingValue> powerZoomSetting() override {
        return refuse<CCAPIPowerZoomSettingValue>("powerZoomSetting");
    }
    Async<void> setPowerZoomSetting(std::optional<std::string>, std::int64_t) override {
        return refuse<void>("setPowerZoomSetting");
    }
    Async<CCAPIRecordable> recordable() override { return refuse<CCAPIRecordable>("recordable"); }
    Async<void> shutterButton(bool) override { return refuse<void>("shutterButton"); }
    Async<void> recButton(std::string) override { return refuse<void>("recButton"); }
    Async<void> autoFocus(std::string) override { return refuse<void>("autoFocus"); }
    Async<void> driveFocus(std::string) override { return refuse<void>("driveFocus"); }
    Async<void> setMovieMode(std::string) override { return refuse<void>("setMovieMode"); }
    Async<CCAPIControlStatus> ignoreShootingModeDialModeStatus() override {
        return refuse<CCAPIControlStatus>("ignoreShootingModeDialModeStatus");
    }
    Async<std::optional<std::string>> powerZoom(std::string) override {
        return refuse<std::optional<std::string>>("powerZoom");
    }
    Async<CCAPIZoomControl> zoomControl() override { return refuse<CCAPIZoomControl>("zoomControl"); }
    Async<std::optional<std::int64_t>> setZoom(std::int64_t) override {
        return refuse<std::optional<std::int64_t>>("setZoom");
    }
    Async<CCAPIFlickerDetectionResult> flickerDetection(std::string) override {
        return refuse<CCAPIFlickerDetectionResult>("flickerDetection");
    }
    Async<CCAPIHFFlickerDetectionResult> hfFlickerDetection(std::string, std::optional<bool>) override {
        return refuse<CCAPIHFFlickerDetectionResult>("hfFlickerDetection");
    }
    Async<void> controlHFFlickerTv(std::string) override { return refuse<void>("controlHFFlickerTv"); }
    Async<CCAPIPathList> storages() override { return refuse<CCAPIPathList>("storages"); }
    Async<CCAPIPathList> directories(std::string) override { return refuse<CCAPIPathList>("directories"); }
    Async<CCAPIContentsNumber> contentCount(CameraDirectoryLocation,
                                            std::optional<CCAPIContentType>) override {
        return refuse<CCAPIContentsNumber>("contentCount");
    }
    Async<CCAPIPathList> contentPage(CameraDirectoryLocation, std::optional<CCAPIContentType>,
                                     std::int64_t) override {
        return refuse<CCAPIPathList>("contentPage");
    }
    Async<CCAPIContentInfo> contentInfo(CameraContentLocation) override {
        return refuse<CCAPIContentInfo>("contentInfo");
    }
    Async<CCAPIBinaryResponse> contentData(CameraContentLocation, CCAPIContentDataKind) override {
        return refuse<CCAPIBinaryResponse>("contentData");
    }
    // Throws before the path is looked at, so no file is made at the destination.
    Async<void> download(CameraContentLocation, std::filesystem::path,
                         std::optional<std::uint64_t>) override {
        return refuse<void>("download");
    }
    Async<void> rotate(CameraContentLocation, std::int64_t) override { return refuse<void>("rotate"); }
    Async<void> setProtected(CameraContentLocation, bool) override { return refuse<void>("setProtected"); }
    Async<void> setArchived(CameraContentLocation, bool) override { return refuse<void>("setArchived"); }
    Async<void> setRating(CameraContentLocation, std::string) override { return refuse<void>("setRating"); }
    Async<void> setGPS(CameraContentLocation, CCAPIGPS) override { return refuse<void>("setGPS"); }
    Async<void> setDescription(CameraContentLocation, std::string) override {
        return refuse<void>("setDescription");
    }
    Async<void> deleteContent(CameraContentLocation) override { return refuse<void>("deleteContent"); }
    Async<void> deleteDirectory(CameraDirectoryLocation) override { return refuse<void>("deleteDirectory"); }

protected:
    // What a test's own camera records beside the calls above.
    void note(std::string call) {
        // Locked because the session may call from a thread other than the one that reads calls().
        // The lock is held for the append alone and is released before a hook runs, so a hook may
        // itself read calls() without a deadlock.
        std::lock_guard lock(mutex_);
        calls_.push_back(std::move(call));
    }
    // Has no return statement and is no coroutine, so it fits any T, void included, without having
    // to make a value. The entry is written before the throw, which is how a test sees attempts
    // that failed. For "lens" the error's text is "not in the memory camera: lens".
    template <class T> Async<T> refuse(std::string name) {
        note(name);
        throw CCAPIError::notActivated("not in the memory camera: " + name);
    }

private:
    // Mutable so that the const calls() can lock it.
    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
};

} // namespace korvane::testing
