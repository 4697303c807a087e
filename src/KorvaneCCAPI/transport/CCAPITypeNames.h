/*
 * Maps each answer type to the text that decodeCCAPIAnswer puts in its decode-failure log line.
 * The primary template is declared but never defined, so reading CCAPITypeName<T>::value for a
 * type without a specialization stops the build instead of logging a wrong name. The lookup
 * happens entirely at compile time and matches the exact type, with no fallback from a container
 * to its element. The plain model types come first, followed by the generic ones and the maps,
 * whose names are spelled differently from their C++ types.
 */
#pragma once

#include "KorvaneCCAPI/models/CCAPIAFAreaInformation.h"
#include "KorvaneCCAPI/models/CCAPIAFFrameInformation.h"
#include "KorvaneCCAPI/models/CCAPIAuthor.h"
#include "KorvaneCCAPI/models/CCAPIBattery.h"
#include "KorvaneCCAPI/models/CCAPIBatteryList.h"
#include "KorvaneCCAPI/models/CCAPICORSOrigin.h"
#include "KorvaneCCAPI/models/CCAPICommSetting.h"
#include "KorvaneCCAPI/models/CCAPICommonName.h"
#include "KorvaneCCAPI/models/CCAPIConnectSetting.h"
#include "KorvaneCCAPI/models/CCAPIConnectionSetting.h"
#include "KorvaneCCAPI/models/CCAPIContentInfo.h"
#include "KorvaneCCAPI/models/CCAPIContentsNumber.h"
#include "KorvaneCCAPI/models/CCAPIControlStatus.h"
#include "KorvaneCCAPI/models/CCAPICopyright.h"
#include "KorvaneCCAPI/models/CCAPICurrentDirectory.h"
#include "KorvaneCCAPI/models/CCAPICurrentStorage.h"
#include "KorvaneCCAPI/models/CCAPIDateTime.h"
#include "KorvaneCCAPI/models/CCAPIDeviceInformation.h"
#include "KorvaneCCAPI/models/CCAPIDirectoryName.h"
#include "KorvaneCCAPI/models/CCAPIEmptyResponse.h"
#include "KorvaneCCAPI/models/CCAPIEvent.h"
#include "KorvaneCCAPI/models/CCAPIFileNameUserSetting1.h"
#include "KorvaneCCAPI/models/CCAPIFileNameUserSetting2.h"
#include "KorvaneCCAPI/models/CCAPIFlickerDetectionResult.h"
#include "KorvaneCCAPI/models/CCAPIFunctionSetting.h"
#include "KorvaneCCAPI/models/CCAPIHFFlickerDetectionResult.h"
#include "KorvaneCCAPI/models/CCAPILens.h"
#include "KorvaneCCAPI/models/CCAPILiveViewInfo.h"
#include "KorvaneCCAPI/models/CCAPIMovieFileNameIndex.h"
#include "KorvaneCCAPI/models/CCAPIMovieFileNameUserDefined.h"
#include "KorvaneCCAPI/models/CCAPIMovieNumber.h"
#include "KorvaneCCAPI/models/CCAPINickname.h"
#include "KorvaneCCAPI/models/CCAPIOwnerName.h"
#include "KorvaneCCAPI/models/CCAPIPathList.h"
#include "KorvaneCCAPI/models/CCAPIPictureStyleDetail.h"
#include "KorvaneCCAPI/models/CCAPIPowerZoomControl.h"
#include "KorvaneCCAPI/models/CCAPIPowerZoomSettingValue.h"
#include "KorvaneCCAPI/models/CCAPIPowerZoomStatus.h"
#include "KorvaneCCAPI/models/CCAPIRTPStatus.h"
#include "KorvaneCCAPI/models/CCAPIRangeSetting.h"
#include "KorvaneCCAPI/models/CCAPIRecordable.h"
#include "KorvaneCCAPI/models/CCAPIRootEndpoint.h"
#include "KorvaneCCAPI/models/CCAPISettingPut.h"
#include "KorvaneCCAPI/models/CCAPISettingValue.h"
#include "KorvaneCCAPI/models/CCAPIShootingSettings.h"
#include "KorvaneCCAPI/models/CCAPIStillImageQualitySetting.h"
#include "KorvaneCCAPI/models/CCAPIStorageList.h"
#include "KorvaneCCAPI/models/CCAPITemperature.h"
#include "KorvaneCCAPI/models/CCAPIWhiteBalanceShiftSetting.h"
#include "KorvaneCCAPI/models/CCAPIWiFiSetting.h"
#include "KorvaneCCAPI/models/CCAPIWiFiSettingList.h"
#include "KorvaneCCAPI/models/CCAPIZoomControl.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// The name an answer type goes by in the decode-failure line of the client log: the type's own
// name, with the generic arguments and maps written out as the camera road has always named them.
// A type without a name here cannot be read or written typed.
template <class T> struct CCAPITypeName;

// The pattern of all the entries: a full specialization with one constexpr view of a string
// literal. A static constexpr member is implicitly inline, so the header can be included in many
// source files without duplicate definitions, and the literal lives as long as the program. The
// text is typed by hand and nothing ties it to the type: after renaming a type, the log keeps the
// old name until the string is changed too.
template <> struct CCAPITypeName<CCAPIAFAreaInformation> {
    static constexpr std::string_view value = "CCAPIAFAreaInformation";
};
template <> struct CCAPITypeName<CCAPIAFFrameInformation> {
    static constexpr std::string_view value = "CCAPIAFFrameInformation";
};
template <> struct CCAPITypeName<CCAPIAuthor> {
    static constexpr std::string_view value = "CCAPIAuthor";
};
template <> struct CCAPITypeName<CCAPIBattery> {
    static constexpr std::string_view value = "CCAPIBattery";
};
// A list type needs its own entry although its element type has one, as the template looks at T as
// a whole.
template <> struct CCAPITypeName<CCAPIBatteryList> {
    static constexpr std::string_view value = "CCAPIBatteryList";
};
template <> struct CCAPITypeName<CCAPICORSOrigin> {
    static constexpr std::string_view value = "CCAPICORSOrigin";
};
// This names a single setting; the map of these settings by string key has a separate entry near
// the end, and neither stands in for the other.
template <> struct CCAPITypeName<CCAPICommSetting> {
    static constexpr std::string_view value = "CCAPICommSetting";
};
template <> struct CCAPITypeName<CCAPICommonName> {
    static constexpr std::string_view value = "CCAPICommonName";
};
// Easily confused with CCAPIConnectionSetting just below. Swapping the two strings would still
// compile and only show up as a misleading log line.
template <> struct CCAPITypeName<CCAPIConnectSetting> {
    static constexpr std::string_view value = "CCAPIConnectSetting";
};
template <> struct CCAPITypeName<CCAPIConnectionSetting> {
    static constexpr std::string_view value = "CCAPIConnectionSetting";
};
template <> struct CCAPITypeName<CCAPIContentInfo> {
    static constexpr std::string_view value = "CCAPIContentInfo";
};
template <> struct CCAPITypeName<CCAPIContentsNumber> {
    static constexpr std::string_view value = "CCAPIContentsNumber";
};
template <> struct CCAPITypeName<CCAPIControlStatus> {
    static constexpr std::string_view value = "CCAPIControlStatus";
};
template <> struct CCAPITypeName<CCAPICopyright> {
    static constexpr std::string_view value = "CCAPICopyright";
};
template <> struct CCAPITypeName<CCAPICurrentDirectory> {
    static constexpr std::string_view value = "CCAPICurrentDirectory";
};
template <> struct CCAPITypeName<CCAPICurrentStorage> {
    static constexpr std::string_view value = "CCAPICurrentStorage";
};
template <> struct CCAPITypeName<CCAPIDateTime> {
    static constexpr std::string_view value = "CCAPIDateTime";
};
template <> struct CCAPITypeName<CCAPIDeviceInformation> {
    static constexpr std::string_view value = "CCAPIDeviceInformation";
};
template <> struct CCAPITypeName<CCAPIDirectoryName> {
    static constexpr std::string_view value = "CCAPIDirectoryName";
};
// Even an answer type of this kind needs a name once it is used as T: the failure branch of
// decodeCCAPIAnswer is compiled for each T, whether or not decoding can fail in practice.
template <> struct CCAPITypeName<CCAPIEmptyResponse> {
    static constexpr std::string_view value = "CCAPIEmptyResponse";
};
template <> struct CCAPITypeName<CCAPIEvent> {
    static constexpr std::string_view value = "CCAPIEvent";
};
// The numbered variants are distinct C++ types, so each has its own entry and the log tells which
// of them failed to decode.
template <> struct CCAPITypeName<CCAPIFileNameUserSetting1> {
    static constexpr std::string_view value = "CCAPIFileNameUserSetting1";
};
template <> struct CCAPITypeName<CCAPIFileNameUserSetting2> {
    static constexpr std::string_view value = "CCAPIFileNameUserSetting2";
};
template <> struct CCAPITypeName<CCAPIFlickerDetectionResult> {
    static constexpr std::string_view value = "CCAPIFlickerDetectionResult";
};
template <> struct CCAPITypeName<CCAPIFunctionSetting> {
    static constexpr std::string_view value = "CCAPIFunctionSetting";
};
template <> struct CCAPITypeName<CCAPIHFFlickerDetectionResult> {
    static constexpr std::string_view value = "CCAPIHFFlickerDetectionResult";
};
template <> struct CCAPITypeName<CCAPILens> {
    static constexpr std::string_view value = "CCAPILens";
};
template <> struct CCAPITypeName<CCAPILiveViewInfo> {
    static constexpr std::string_view value = "CCAPILiveViewInfo";
};
template <> struct CCAPITypeName<CCAPIMovieFileNameIndex> {
    static constexpr std::string_view value = "CCAPIMovieFileNameIndex";
};
template <> struct CCAPITypeName<CCAPIMovieFileNameUserDefined> {
    static constexpr std::string_view value = "CCAPIMovieFileNameUserDefined";
};
template <> struct CCAPITypeName<CCAPIMovieNumber> {
    static constexpr std::string_view value = "CCAPIMovieNumber";
};
template <> struct CCAPITypeName<CCAPINickname> {
    static constexpr std::string_view value = "CCAPINickname";
};
template <> struct CCAPITypeName<CCAPIOwnerName> {
    static constexpr std::string_view value = "CCAPIOwnerName";
};
template <> struct CCAPITypeName<CCAPIPathList> {
    static constexpr std::string_view value = "CCAPIPathList";
};
// No header included above bears this type's name; its declaration comes in through one of the
// other model headers. Removing an include that looks unused can therefore break this entry.
template <> struct CCAPITypeName<CCAPIPictureStyleDefaults> {
    static constexpr std::string_view value = "CCAPIPictureStyleDefaults";
};
template <> struct CCAPITypeName<CCAPIPictureStyleDetail> {
    static constexpr std::string_view value = "CCAPIPictureStyleDetail";
};
template <> struct CCAPITypeName<CCAPIPowerZoomControl> {
    static constexpr std::string_view value = "CCAPIPowerZoomControl";
};
template <> struct CCAPITypeName<CCAPIPowerZoomSettingValue> {
    static constexpr std::string_view value = "CCAPIPowerZoomSettingValue";
};
template <> struct CCAPITypeName<CCAPIPowerZoomStatus> {
    static constexpr std::string_view value = "CCAPIPowerZoomStatus";
};
template <> struct CCAPITypeName<CCAPIRTPStatus> {
    static constexpr std::string_view value = "CCAPIRTPStatus";
};
// Entries are found by type and not by position, so their order is free. Keeping them in the order
// of the includes makes a forgotten one easy to spot.
template <> struct CCAPITypeName<CCAPIRangeSetting> {
    static constexpr std::string_view value = "CCAPIRangeSetting";
};
template <> struct CCAPITypeName<CCAPIRecordable> {
    static constexpr std::string_view value = "CCAPIRecordable";
};
template <> struct CCAPITypeName<CCAPIShootingSettings> {
    static constexpr std::string_view value = "CCAPIShootingSettings";
};
template <> struct CCAPITypeName<CCAPIStillImageQualitySetting> {
    static constexpr std::string_view value = "CCAPIStillImageQualitySetting";
};
template <> struct CCAPITypeName<CCAPIStorageList> {
    static constexpr std::string_view value = "CCAPIStorageList";
};
template <> struct CCAPITypeName<CCAPITemperature> {
    static constexpr std::string_view value = "CCAPITemperature";
};
template <> struct CCAPITypeName<CCAPIWhiteBalanceShiftSetting> {
    static constexpr std::string_view value = "CCAPIWhiteBalanceShiftSetting";
};
template <> struct CCAPITypeName<CCAPIWiFiSetting> {
    static constexpr std::string_view value = "CCAPIWiFiSetting";
};
template <> struct CCAPITypeName<CCAPIWiFiSettingList> {
    static constexpr std::string_view value = "CCAPIWiFiSettingList";
};
template <> struct CCAPITypeName<CCAPIZoomControl> {
    static constexpr std::string_view value = "CCAPIZoomControl";
};
// From here on the text is not the C++ spelling: std::string is written "String". A specialization
// covers one argument only, so CCAPISettingValue with an argument other than the two listed has no
// name and does not compile as an answer type.
template <> struct CCAPITypeName<CCAPISettingValue<std::string>> {
    static constexpr std::string_view value = "CCAPISettingValue<String>";
};
// The argument has to be std::int64_t itself. Where int is 32 bits wide, CCAPISettingValue<int> is
// another type and finds no entry, even though the log text says "Int".
template <> struct CCAPITypeName<CCAPISettingValue<std::int64_t>> {
    static constexpr std::string_view value = "CCAPISettingValue<Int>";
};
// Only the string form has an entry; a put with another value type needs one before it can serve
// as T.
template <> struct CCAPITypeName<CCAPISettingPut<std::string>> {
    static constexpr std::string_view value = "CCAPISettingPut<String>";
};
// std::map is written "Dictionary" and std::vector "Array". This is also the only entry that
// involves CCAPIRootEndpoint: a single endpoint, or a bare vector of them, has no name of its own.
// The match includes the map's default comparator and allocator, so a std::map with std::less<>
// would be a different type without an entry.
template <> struct CCAPITypeName<std::map<std::string, std::vector<CCAPIRootEndpoint>>> {
    static constexpr std::string_view value = "Dictionary<String, Array<CCAPIRootEndpoint>>";
};
// For a map answer the log names the whole map, which tells it apart from a failure to decode one
// CCAPICommSetting.
template <> struct CCAPITypeName<std::map<std::string, CCAPICommSetting>> {
    static constexpr std::string_view value = "Dictionary<String, CCAPICommSetting>";
};
template <> struct CCAPITypeName<std::map<std::string, CCAPIConnectionSetting>> {
    static constexpr std::string_view value = "Dictionary<String, CCAPIConnectionSetting>";
};
// A further map type needs its own entry like this one. A partial specialization could not simply
// join the value type's name into a string_view, as the joined characters would need static
// storage.
template <> struct CCAPITypeName<std::map<std::string, CCAPIFunctionSetting>> {
    static constexpr std::string_view value = "Dictionary<String, CCAPIFunctionSetting>";
};

} // namespace korvane
