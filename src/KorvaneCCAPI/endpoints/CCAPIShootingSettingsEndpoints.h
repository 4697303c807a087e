#pragma once

#include "Concurrency/Async.h"
#include "KorvaneCCAPI/models/CCAPIRangeSetting.h"
#include "KorvaneCCAPI/models/CCAPISettingValue.h"
#include "KorvaneCCAPI/models/CCAPIShootingSettings.h"
#include "KorvaneCCAPI/transport/CCAPIClient.h"

#include <cstdint>
#include <memory>
#include <string>

namespace korvane {

// The camera's shooting settings under "shooting/settings". A key is appended unchanged ("/"
// included) and its whole path must be listed by the camera; neither keys nor values are
// checked here.

// Every setting, read under every version listing "shooting/settings" in ascending order and
// joined member by member (a later version's member replaces an earlier one's). An answer that is
// no JSON object fails as `decoding`, and any failure drops what was read before it.
Async<CCAPIShootingSettings> shootingSettings(std::shared_ptr<CCAPIClient> client);

Async<CCAPISettingValue<std::string>> shootingSetting(std::shared_ptr<CCAPIClient> client, std::string key);
Async<void> setShootingSetting(std::shared_ptr<CCAPIClient> client, std::string key, std::string value);
Async<CCAPISettingValue<std::int64_t>> shootingSettingInt(std::shared_ptr<CCAPIClient> client,
                                                          std::string key);
Async<CCAPIRangeSetting> shootingSettingRange(std::shared_ptr<CCAPIClient> client, std::string key);
Async<void> setShootingSettingInt(std::shared_ptr<CCAPIClient> client, std::string key, std::int64_t value);
Async<void> deleteShootingSetting(std::shared_ptr<CCAPIClient> client, std::string key);

// One getter and setter per known key.
Async<CCAPISettingValue<std::string>> exposure(std::shared_ptr<CCAPIClient> client);
Async<void> setExposure(std::shared_ptr<CCAPIClient> client, std::string value);
Async<CCAPISettingValue<std::string>> wb(std::shared_ptr<CCAPIClient> client);
Async<void> setWB(std::shared_ptr<CCAPIClient> client, std::string value);
Async<CCAPISettingValue<std::int64_t>> colorTemperature(std::shared_ptr<CCAPIClient> client);
Async<void> setColorTemperature(std::shared_ptr<CCAPIClient> client, std::int64_t value);
Async<CCAPISettingValue<std::int64_t>> colorTemperature2(std::shared_ptr<CCAPIClient> client);
Async<void> setColorTemperature2(std::shared_ptr<CCAPIClient> client, std::int64_t value);
Async<CCAPISettingValue<std::int64_t>> colorTemperature3(std::shared_ptr<CCAPIClient> client);
Async<void> setColorTemperature3(std::shared_ptr<CCAPIClient> client, std::int64_t value);
Async<CCAPISettingValue<std::int64_t>> colorTemperature4(std::shared_ptr<CCAPIClient> client);
Async<void> setColorTemperature4(std::shared_ptr<CCAPIClient> client, std::int64_t value);
Async<CCAPISettingValue<std::string>> drive(std::shared_ptr<CCAPIClient> client);
Async<void> setDrive(std::shared_ptr<CCAPIClient> client, std::string value);
Async<CCAPISettingValue<std::string>> metering(std::shared_ptr<CCAPIClient> client);
Async<void> setMetering(std::shared_ptr<CCAPIClient> client, std::string value);
Async<CCAPISettingValue<std::string>> aeb(std::shared_ptr<CCAPIClient> client);
Async<void> setAEB(std::shared_ptr<CCAPIClient> client, std::string value);
Async<CCAPISettingValue<std::string>> flash(std::shared_ptr<CCAPIClient> client);
Async<void> setFlash(std::shared_ptr<CCAPIClient> client, std::string value);
Async<CCAPISettingValue<std::string>> colorSpace(std::shared_ptr<CCAPIClient> client);
Async<void> setColorSpace(std::shared_ptr<CCAPIClient> client, std::string value);
Async<CCAPISettingValue<std::string>> pictureStyle(std::shared_ptr<CCAPIClient> client);
Async<void> setPictureStyle(std::shared_ptr<CCAPIClient> client, std::string value);
Async<CCAPISettingValue<std::string>> afOperation(std::shared_ptr<CCAPIClient> client);
Async<void> setAFOperation(std::shared_ptr<CCAPIClient> client, std::string value);
Async<CCAPISettingValue<std::string>> afMethod(std::shared_ptr<CCAPIClient> client);
Async<void> setAFMethod(std::shared_ptr<CCAPIClient> client, std::string value);
Async<CCAPISettingValue<std::string>> stillImageAspectRatio(std::shared_ptr<CCAPIClient> client);
Async<void> setStillImageAspectRatio(std::shared_ptr<CCAPIClient> client, std::string value);
Async<CCAPISettingValue<std::string>> shootingMode(std::shared_ptr<CCAPIClient> client);
Async<void> setShootingMode(std::shared_ptr<CCAPIClient> client, std::string value);
Async<CCAPISettingValue<std::string>> shootingModeDialMovie(std::shared_ptr<CCAPIClient> client);
Async<void> setShootingModeDialMovie(std::shared_ptr<CCAPIClient> client, std::string value);
Async<CCAPISettingValue<std::string>> legacyStillImageQuality(std::shared_ptr<CCAPIClient> client);
Async<void> setLegacyStillImageQuality(std::shared_ptr<CCAPIClient> client, std::string value);
Async<CCAPISettingValue<std::string>> movieFormat(std::shared_ptr<CCAPIClient> client);
Async<void> setMovieFormat(std::shared_ptr<CCAPIClient> client, std::string value);
Async<CCAPISettingValue<std::string>> wbShift(std::shared_ptr<CCAPIClient> client);
Async<void> setWBShift(std::shared_ptr<CCAPIClient> client, std::string value);
Async<CCAPISettingValue<std::string>> wbBracket(std::shared_ptr<CCAPIClient> client);
Async<void> setWBBracket(std::shared_ptr<CCAPIClient> client, std::string value);
Async<CCAPISettingValue<std::string>> trackingSetting(std::shared_ptr<CCAPIClient> client);
Async<void> setTrackingSetting(std::shared_ptr<CCAPIClient> client, std::string value);
Async<CCAPISettingValue<std::string>> shutterMode(std::shared_ptr<CCAPIClient> client);
Async<void> setShutterMode(std::shared_ptr<CCAPIClient> client, std::string value);
Async<CCAPISettingValue<std::string>> hdr(std::shared_ptr<CCAPIClient> client);
Async<void> setHDR(std::shared_ptr<CCAPIClient> client, std::string value);
Async<CCAPISettingValue<std::string>> movieCropping(std::shared_ptr<CCAPIClient> client);
Async<void> setMovieCropping(std::shared_ptr<CCAPIClient> client, std::string value);
Async<CCAPISettingValue<std::string>> movieQuality(std::shared_ptr<CCAPIClient> client);
Async<void> setMovieQuality(std::shared_ptr<CCAPIClient> client, std::string value);
Async<CCAPISettingValue<std::string>> movieQualityFrameRate(std::shared_ptr<CCAPIClient> client);
Async<void> setMovieQualityFrameRate(std::shared_ptr<CCAPIClient> client, std::string value);
Async<CCAPISettingValue<std::string>> antiFlickerShoot(std::shared_ptr<CCAPIClient> client);
Async<void> setAntiFlickerShoot(std::shared_ptr<CCAPIClient> client, std::string value);
Async<CCAPISettingValue<std::string>> hfAntiFlickerShoot(std::shared_ptr<CCAPIClient> client);
Async<void> setHFAntiFlickerShoot(std::shared_ptr<CCAPIClient> client, std::string value);
Async<CCAPISettingValue<std::string>> hfFlickerTv(std::shared_ptr<CCAPIClient> client);
Async<void> setHFFlickerTv(std::shared_ptr<CCAPIClient> client, std::string value);
Async<CCAPISettingValue<std::string>> focusBracketing(std::shared_ptr<CCAPIClient> client);
Async<void> setFocusBracketing(std::shared_ptr<CCAPIClient> client, std::string value);
Async<CCAPISettingValue<std::int64_t>> focusBracketingNumberOfShots(std::shared_ptr<CCAPIClient> client);
Async<void> setFocusBracketingNumberOfShots(std::shared_ptr<CCAPIClient> client, std::int64_t value);
Async<CCAPISettingValue<std::int64_t>> focusBracketingFocusIncrement(std::shared_ptr<CCAPIClient> client);
Async<void> setFocusBracketingFocusIncrement(std::shared_ptr<CCAPIClient> client, std::int64_t value);
Async<CCAPISettingValue<std::string>> focusBracketingExposureSmoothing(std::shared_ptr<CCAPIClient> client);
Async<void> setFocusBracketingExposureSmoothing(std::shared_ptr<CCAPIClient> client, std::string value);
Async<CCAPISettingValue<std::string>> focusBracketingDepthComposite(std::shared_ptr<CCAPIClient> client);
Async<void> setFocusBracketingDepthComposite(std::shared_ptr<CCAPIClient> client, std::string value);
Async<CCAPISettingValue<std::string>> focusBracketingCropDepthComp(std::shared_ptr<CCAPIClient> client);
Async<void> setFocusBracketingCropDepthComp(std::shared_ptr<CCAPIClient> client, std::string value);
Async<CCAPIRangeSetting> focusBracketingFlashInterval(std::shared_ptr<CCAPIClient> client);
Async<void> setFocusBracketingFlashInterval(std::shared_ptr<CCAPIClient> client, std::int64_t value);
Async<CCAPISettingValue<std::string>> soundRecording(std::shared_ptr<CCAPIClient> client);
Async<void> setSoundRecording(std::shared_ptr<CCAPIClient> client, std::string value);
Async<CCAPISettingValue<std::string>> av(std::shared_ptr<CCAPIClient> client);
Async<void> setAv(std::shared_ptr<CCAPIClient> client, std::string value);
Async<CCAPISettingValue<std::string>> tv(std::shared_ptr<CCAPIClient> client);
Async<void> setTv(std::shared_ptr<CCAPIClient> client, std::string value);
Async<CCAPISettingValue<std::string>> iso(std::shared_ptr<CCAPIClient> client);
Async<void> setISO(std::shared_ptr<CCAPIClient> client, std::string value);

} // namespace korvane
