#pragma once

#include "Concurrency/Async.h"
#include "KorvaneCCAPI/models/CCAPIPictureStyleDetail.h"
#include "KorvaneCCAPI/models/CCAPIPowerZoomSettingValue.h"
#include "KorvaneCCAPI/models/CCAPISettingValue.h"
#include "KorvaneCCAPI/models/CCAPIStillImageQuality.h"
#include "KorvaneCCAPI/models/CCAPIStillImageQualitySetting.h"
#include "KorvaneCCAPI/models/CCAPIWhiteBalanceShiftSetting.h"
#include "KorvaneCCAPI/transport/CCAPIClient.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace korvane {

// The shooting settings whose values are objects: still image quality, white balance shift,
// picture style parameters, sound recording items and levels, and the power zoom. Names and path
// segments are the camera's, appended unchanged; the whole composed path must be listed.

Async<CCAPIStillImageQualitySetting> stillImageQuality(std::shared_ptr<CCAPIClient> client);
// Absent parts are left out of the body.
Async<void> setStillImageQuality(std::shared_ptr<CCAPIClient> client, CCAPIStillImageQuality quality);
Async<CCAPIWhiteBalanceShiftSetting> whiteBalanceShift(std::shared_ptr<CCAPIClient> client);
// Both axes are always sent, zero included.
Async<void> setWhiteBalanceShift(std::shared_ptr<CCAPIClient> client, std::int64_t ba, std::int64_t mg);
Async<CCAPIPictureStyleDetail> pictureStyleDetail(std::shared_ptr<CCAPIClient> client, std::string name);
Async<void> setPictureStyleDetail(std::shared_ptr<CCAPIClient> client, std::string name,
                                  CCAPIPictureStyleParameters parameters);
// The camera's defaults for the style, as it answers the reset.
Async<CCAPIPictureStyleDefaults> resetPictureStyleDetail(std::shared_ptr<CCAPIClient> client,
                                                         std::string name);
Async<CCAPISettingValue<std::string>> basePictureStyle(std::shared_ptr<CCAPIClient> client, std::string name);
Async<void> setBasePictureStyle(std::shared_ptr<CCAPIClient> client, std::string name, std::string value);
Async<CCAPISettingValue<std::string>> soundRecordingItem(std::shared_ptr<CCAPIClient> client,
                                                         std::string first, std::string second);
Async<void> setSoundRecordingItem(std::shared_ptr<CCAPIClient> client, std::string first, std::string second,
                                  std::string value);
Async<CCAPISettingValue<std::int64_t>> soundRecordingLevel(std::shared_ptr<CCAPIClient> client,
                                                           std::string item);
Async<void> setSoundRecordingLevel(std::shared_ptr<CCAPIClient> client, std::string item, std::int64_t value);
Async<CCAPIPowerZoomSettingValue> powerZoomSetting(std::shared_ptr<CCAPIClient> client);
// Without a speed only the level is sent.
Async<void> setPowerZoomSetting(std::shared_ptr<CCAPIClient> client, std::optional<std::string> speed,
                                std::int64_t level);

} // namespace korvane
