/*
 * Drives many record types through the same checks from one table, so adding a record mostly means
 * adding a row. The Member factories describe single keys, decodes and roundTrip bind a row to a
 * C++ type, and records() holds the finished table. objectText and its relatives turn a row into
 * JSON text, failure() reports what the decoder said about it, and the first three tests loop over
 * the rows with these tools. The last test works apart from the table: it encodes records built in
 * code and compares them with literal text. The table is shared between tests but constant.
 */
#include "CCAPIModelTesting.h"
#include "KorvaneCCAPI/models/CCAPIAFAreaGroup.h"
#include "KorvaneCCAPI/models/CCAPIAFAreaInformation.h"
#include "KorvaneCCAPI/models/CCAPIAFFrame.h"
#include "KorvaneCCAPI/models/CCAPIAFFrameInformation.h"
#include "KorvaneCCAPI/models/CCAPIActionRequest.h"
#include "KorvaneCCAPI/models/CCAPIAuthor.h"
#include "KorvaneCCAPI/models/CCAPIBattery.h"
#include "KorvaneCCAPI/models/CCAPIBatteryList.h"
#include "KorvaneCCAPI/models/CCAPICORSOrigin.h"
#include "KorvaneCCAPI/models/CCAPICardFormat.h"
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
#include "KorvaneCCAPI/models/CCAPIFileNameUserSetting1.h"
#include "KorvaneCCAPI/models/CCAPIFileNameUserSetting2.h"
#include "KorvaneCCAPI/models/CCAPIFlickerDetectionResult.h"
#include "KorvaneCCAPI/models/CCAPIFramePosition.h"
#include "KorvaneCCAPI/models/CCAPIFunctionSetting.h"
#include "KorvaneCCAPI/models/CCAPIGPS.h"
#include "KorvaneCCAPI/models/CCAPIGPSInfo.h"
#include "KorvaneCCAPI/models/CCAPIHFFlickerDetectionRequest.h"
#include "KorvaneCCAPI/models/CCAPIHFFlickerDetectionResult.h"
#include "KorvaneCCAPI/models/CCAPIIntRange.h"
#include "KorvaneCCAPI/models/CCAPILens.h"
#include "KorvaneCCAPI/models/CCAPILiveViewIncidental.h"
#include "KorvaneCCAPI/models/CCAPILiveViewInfo.h"
#include "KorvaneCCAPI/models/CCAPILiveViewStart.h"
#include "KorvaneCCAPI/models/CCAPIModifyContentGPSBody.h"
#include "KorvaneCCAPI/models/CCAPIModifyContentGPSRequest.h"
#include "KorvaneCCAPI/models/CCAPIModifyContentValueRequest.h"
#include "KorvaneCCAPI/models/CCAPIMovieFileNameIndex.h"
#include "KorvaneCCAPI/models/CCAPIMovieFileNameUserDefined.h"
#include "KorvaneCCAPI/models/CCAPIMovieNumber.h"
#include "KorvaneCCAPI/models/CCAPINetworkConnectionAction.h"
#include "KorvaneCCAPI/models/CCAPINickname.h"
#include "KorvaneCCAPI/models/CCAPIOpticalAFFrame.h"
#include "KorvaneCCAPI/models/CCAPIOwnerName.h"
#include "KorvaneCCAPI/models/CCAPIPictureStyleDetail.h"
#include "KorvaneCCAPI/models/CCAPIPowerZoomControl.h"
#include "KorvaneCCAPI/models/CCAPIPowerZoomSetting.h"
#include "KorvaneCCAPI/models/CCAPIPowerZoomSettingAbility.h"
#include "KorvaneCCAPI/models/CCAPIPowerZoomSettingValue.h"
#include "KorvaneCCAPI/models/CCAPIPowerZoomStatus.h"
#include "KorvaneCCAPI/models/CCAPIRTPRequest.h"
#include "KorvaneCCAPI/models/CCAPIRTPStatus.h"
#include "KorvaneCCAPI/models/CCAPIRangeAbility.h"
#include "KorvaneCCAPI/models/CCAPIRangeSetting.h"
#include "KorvaneCCAPI/models/CCAPIRecordable.h"
#include "KorvaneCCAPI/models/CCAPIRootEndpoint.h"
#include "KorvaneCCAPI/models/CCAPISensorCleaning.h"
#include "KorvaneCCAPI/models/CCAPISettingPut.h"
#include "KorvaneCCAPI/models/CCAPISettingValue.h"
#include "KorvaneCCAPI/models/CCAPIShutterButton.h"
#include "KorvaneCCAPI/models/CCAPIShutterButtonManual.h"
#include "KorvaneCCAPI/models/CCAPIStillImageQuality.h"
#include "KorvaneCCAPI/models/CCAPIStillImageQualityAbility.h"
#include "KorvaneCCAPI/models/CCAPIStillImageQualitySetting.h"
#include "KorvaneCCAPI/models/CCAPIStorage.h"
#include "KorvaneCCAPI/models/CCAPIStorageList.h"
#include "KorvaneCCAPI/models/CCAPITemperature.h"
#include "KorvaneCCAPI/models/CCAPIVisibleRegion.h"
#include "KorvaneCCAPI/models/CCAPIWhiteBalanceShift.h"
#include "KorvaneCCAPI/models/CCAPIWhiteBalanceShiftAbility.h"
#include "KorvaneCCAPI/models/CCAPIWhiteBalanceShiftSetting.h"
#include "KorvaneCCAPI/models/CCAPIWiFiConnectionAction.h"
#include "KorvaneCCAPI/models/CCAPIWiFiSetting.h"
#include "KorvaneCCAPI/models/CCAPIWiFiSettingList.h"
#include "KorvaneCCAPI/models/CCAPIZoomControl.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Every record of the data model read and written through one table of rows: each row names
// the record's members in the order they are read and written, whether each must be there, a
// value it takes and one of the wrong kind. From a row the tests build the answers a camera could
// send: the exact failure for each member in turn, and for the records the client also sends,
// the text written back, key for key as it was read.
namespace korvane::ccapi_record_coding {
namespace {

using testing_ccapi::encodedText;

// For a must member, both a missing key and a null are failures. For a may member, both read as
// absent.
enum Presence { must, may };

// One key of a record. good and bad are pieces of JSON that are pasted into the text as they are,
// so a text value has to bring its own quotes.
struct Member {
    std::string key;
    Presence presence;
    // In a roundTrip row this must also be exactly what the encoder writes, with no spaces and
    // with nested keys in the encoder's order, because the tests compare whole strings.
    std::string good;
    std::string bad;
    // Only the part after the key: the test puts "Key", the quoted name and a colon in front of
    // it.
    std::string badMessage;
};

// Adds the quotes and nothing else. There is no escaping, so it suits plain names like those in
// the table but not text that holds quotes or backslashes.
std::string keyText(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

Member integer(std::string_view key, Presence presence) {
    // The bad value is the same digit in quotes: integer("min", must) gives "min":7 as good and
    // "min":"7" as bad, so a decoder that accepted numbers written as text would fail the test.
    return {std::string(key), presence, "7", "\"7\"", "Expected to decode an integer"};
}
Member text(std::string_view key, Presence presence) {
    // The key doubles as the value, so text("name", must) gives "name":"name". The value differs
    // from one text member to the next within a record, which lets the rewritten text show a value
    // that ended up under another key. It also shows that such texts are passed through without a
    // check on their wording: a rating of "rating" is accepted.
    return {std::string(key), presence, keyText(key), "7", "Expected to decode String"};
}
Member flag(std::string_view key, Presence presence) {
    // As with integers, the bad form is the good one in quotes, so "true" as text must not count
    // as a boolean.
    return {std::string(key), presence, "true", "\"true\"", "Expected to decode Bool"};
}
// A list or a map of names.
Member nested(std::string_view key, Presence presence, std::string_view good, std::string_view message) {
    // A bare 7 is neither a list nor an object, so one bad value serves both; the message passed
    // in says which of them the decoder wanted, Array or Dictionary.
    return {std::string(key), presence, std::string(good), "7", std::string(message)};
}
// The type is that of the nested record, not of the row that holds it. For the zone member of
// CCAPIAFAreaInformation the message reads "Expected to decode CCAPIAFAreaGroup from an object".
Member record(std::string_view key, Presence presence, std::string_view type, std::string_view good) {
    return {std::string(key), presence, std::string(good), "7",
            "Expected to decode " + std::string(type) + " from an object"};
}

// A record whose members are all texts the camera may leave out.
std::vector<Member> optionalTexts(std::initializer_list<std::string_view> keys) {
    // The order of the list is kept, since the position of a member in a row is also the order in
    // which it is expected to be read and written.
    std::vector<Member> members;
    for (std::string_view key : keys) {
        members.push_back(text(key, may));
    }
    return members;
}

// Hides the C++ type behind functions, so that rows for unrelated records can sit in one vector
// and be handled by the same loops.
struct RecordCase {
    // The name as it appears in the decoder's own message, which need not be the full C++ name:
    // nested types go by "Rect" or "AFFrame", and both versions of CCAPISettingValue use the name
    // without its argument.
    std::string type;
    // The decoded record is thrown away. What counts is whether the call returns or throws.
    std::function<void(const JSONValue&)> decode;
    // Reads and writes back; empty for the answers the client only reads.
    std::function<std::string(const JSONValue&)> rewrite;
    // Order is significant: the tests rely on it to predict which failure is reported first and
    // how the written text is laid out.
    std::vector<Member> members;
};

// For records that have only a reading side. The empty braces leave rewrite without a target,
// which tests as false and makes the writing test pass over the row. T is not asked for an
// encoder, so a type without one still compiles here.
template <class T> RecordCase decodes(std::string_view type, std::vector<Member> members) {
    return {
        std::string(type), [](const JSONValue& json) { (void)T::decodeJSON(json); }, {}, std::move(members)};
}
// For records with both directions. T needs a static decodeJSON and must be accepted by
// CCAPICoding::encodeBytes; a type that lacks either fails to compile at its row. rewrite decodes
// afresh from the JSON it is given, so it does not depend on decode having been called.
template <class T> RecordCase roundTrip(std::string_view type, std::vector<Member> members) {
    return {std::string(type), [](const JSONValue& json) { (void)T::decodeJSON(json); },
            [](const JSONValue& json) { return CCAPICoding::encodeBytes(T::decodeJSON(json)); },
            std::move(members)};
}

const std::vector<RecordCase>& records() {
    // Built once, on the first call, and then shared by the tests that loop over it. A nested good
    // value has to satisfy the nested type too: {} is enough where all of its members are
    // optional, but a CCAPIGPSRational needs degree, minute and second, and an entry of a storage
    // list needs its name. Listing a member out of order, or with the wrong presence, makes the
    // tests below fail for that row.
    static const std::vector<RecordCase> cases = {
        decodes<CCAPIAFAreaGroup>("CCAPIAFAreaGroup",
                                  {integer("afareanum", may),
                                   nested("afarea", may, R"({"1":{}})", "Expected to decode Dictionary")}),
        decodes<CCAPIAFAreaInformation>("CCAPIAFAreaInformation",
                                        {record("auto", may, "CCAPIAFAreaGroup", R"({})"),
                                         record("zone", may, "CCAPIAFAreaGroup", R"({})"),
                                         record("visible", may, "CCAPIVisibleRegion", R"({})"),
                                         record("large_zone", may, "CCAPIAFAreaGroup", R"({})")}),
        decodes<CCAPIAFFrame>("CCAPIAFFrame", {integer("positionx", must), integer("positiony", must),
                                               integer("width", may), integer("height", may)}),
        decodes<CCAPIAFFrameInformation>(
            "CCAPIAFFrameInformation",
            {integer("afframenum", may),
             nested("afframe", may, R"({"1":{}})", "Expected to decode Dictionary"),
             record("visible", may, "CCAPIVisibleRegion", R"({})")}),
        roundTrip<CCAPIAuthor>("CCAPIAuthor", {text("author", must)}),
        roundTrip<CCAPIBattery>("CCAPIBattery", {text("name", must), text("kind", must), text("level", must),
                                                 text("quality", must)}),
        roundTrip<CCAPIBatteryListItem>("CCAPIBatteryListItem",
                                        {text("position", must), text("name", must), text("kind", must),
                                         text("level", must), text("quality", must)}),
        roundTrip<CCAPIBatteryList>(
            "CCAPIBatteryList",
            {nested(
                "batterylist", must,
                R"([{"position":"position","name":"name","kind":"kind","level":"level","quality":"quality"}])",
                "Expected to decode Array")}),
        roundTrip<CCAPICORSOrigin>("CCAPICORSOrigin", {text("origin", must)}),
        roundTrip<CCAPICardFormat>("CCAPICardFormat", {text("name", must)}),
        roundTrip<CCAPICommSetting>(
            "CCAPICommSetting",
            optionalTexts({"lantype", "ssid", "method", "channel", "authentication", "encryption", "keyindex",
                           "password", "ipv4_ipaddressset", "ipv4_ipaddress", "ipv4_subnetmask",
                           "ipv4_gateway", "ipv6_useipv6", "ipv6_manual_setting", "ipv6_manual_address",
                           "ipv6_prefixlength", "ipv6_gateway"})),
        roundTrip<CCAPICommonName>("CCAPICommonName", {text("commonname", must)}),
        roundTrip<CCAPIConnectSetting>(
            "CCAPIConnectSetting",
            optionalTexts({"lantype", "ssid", "method", "channel", "authentication", "password",
                           "ipv4_ipaddressset", "ipv4_ipaddress", "ipv4_subnetmask", "ipv4_gateway",
                           "ipv6_useipv6", "ipv6_manual_setting", "ipv6_manual_address", "ipv6_prefixlength",
                           "ipv6_gateway"})),
        roundTrip<CCAPIConnectionSetting>(
            "CCAPIConnectionSetting",
            {nested("commsetting", may, R"(["commsetting"])", "Expected to decode Array"),
             nested("functionsetting", may, R"(["functionsetting"])", "Expected to decode Array")}),
        roundTrip<CCAPIContentInfo>("CCAPIContentInfo", {integer("filesize", must), text("protect", must),
                                                         text("archive", must), text("rotate", must),
                                                         text("rating", must), text("lastmodifieddate", must),
                                                         integer("playtime", may), text("hdr", may)}),
        roundTrip<CCAPIContentsNumber>("CCAPIContentsNumber",
                                       {integer("contentsnumber", must), integer("pagenumber", must)}),
        decodes<CCAPIControlStatus>("CCAPIControlStatus", {text("status", may)}),
        roundTrip<CCAPICopyright>("CCAPICopyright", {text("copyright", must)}),
        roundTrip<CCAPICurrentDirectory>("CCAPICurrentDirectory", {text("name", must), text("path", must)}),
        roundTrip<CCAPICurrentStorage>("CCAPICurrentStorage", {text("name", must), text("path", must)}),
        roundTrip<CCAPIDateTime>("CCAPIDateTime", {text("datetime", must), flag("dst", must)}),
        roundTrip<CCAPIDeviceInformation>("CCAPIDeviceInformation",
                                          {text("manufacturer", must), text("productname", must),
                                           text("guid", may), text("serialnumber", may),
                                           text("macaddress", may), text("firmwareversion", may)}),
        roundTrip<CCAPIDirectoryName>("CCAPIDirectoryName", {text("directoryname", must)}),
        roundTrip<CCAPIEmptyResponse>("CCAPIEmptyResponse", {}),
        roundTrip<CCAPIFileNameUserSetting1>("CCAPIFileNameUserSetting1", {text("usersetting1", must)}),
        roundTrip<CCAPIFileNameUserSetting2>("CCAPIFileNameUserSetting2", {text("usersetting2", must)}),
        decodes<CCAPIFlickerDetectionResult>("CCAPIFlickerDetectionResult", {text("result", may)}),
        roundTrip<CCAPIFunctionSetting>("CCAPIFunctionSetting", {text("commfunction", may)}),
        roundTrip<CCAPIGPSRational>("CCAPIGPSRational",
                                    {nested("degree", must, R"([7])", "Expected to decode Array"),
                                     nested("minute", must, R"([7])", "Expected to decode Array"),
                                     nested("second", must, R"([7])", "Expected to decode Array")}),
        roundTrip<CCAPITimeRational>("CCAPITimeRational",
                                     {nested("hour", must, R"([7])", "Expected to decode Array"),
                                      nested("minute", must, R"([7])", "Expected to decode Array"),
                                      nested("second", must, R"([7])", "Expected to decode Array")}),
        roundTrip<CCAPIGPS>(
            "CCAPIGPS",
            {text("latitude_ref", must),
             record("latitude", must, "CCAPIGPSRational", R"({"degree":[7],"minute":[7],"second":[7]})"),
             text("longitude_ref", must),
             record("longitude", must, "CCAPIGPSRational", R"({"degree":[7],"minute":[7],"second":[7]})"),
             text("altitude_ref", must), nested("altitude", must, R"([7])", "Expected to decode Array"),
             record("timestamp", must, "CCAPITimeRational", R"({"hour":[7],"minute":[7],"second":[7]})"),
             text("mapdatum", must), text("status", must), text("datestamp", must)}),
        roundTrip<CCAPIGPSInfo>(
            "CCAPIGPSInfo",
            {text("latitude_ref", must), nested("latitude", must, R"([7])", "Expected to decode Array"),
             text("longitude_ref", must), nested("longitude", must, R"([7])", "Expected to decode Array"),
             text("altitude_ref", must), nested("altitude", must, R"([7])", "Expected to decode Array"),
             nested("timestamp", must, R"([7])", "Expected to decode Array"), text("mapdatum", must),
             text("status", must), text("datestamp", must)}),
        decodes<CCAPIHFFlickerDetectionResult>(
            "CCAPIHFFlickerDetectionResult", {text("result", may), text("frequency", may), text("tv", may)}),
        roundTrip<CCAPIIntRange>("CCAPIIntRange",
                                 {integer("min", must), integer("max", must), integer("step", must)}),
        roundTrip<CCAPILens>("CCAPILens", {text("name", may), flag("mount", may)}),
        decodes<CCAPILiveViewIncidental::AFFrame>("AFFrame", {integer("status", may), integer("select", may),
                                                              integer("x", may), integer("y", may),
                                                              integer("width", may), integer("height", may)}),
        decodes<CCAPILiveViewIncidental::Rect>(
            "Rect", {integer("positionx", may), integer("positiony", may), integer("positionwidth", may),
                     integer("positionheight", may), integer("sizex", may), integer("sizey", may),
                     integer("magnification", may)}),
        decodes<CCAPILiveViewIncidental::SystemTime>("SystemTime",
                                                     {integer("sec", may), integer("subsec", may)}),
        decodes<CCAPILiveViewIncidental::AngleInformation>(
            "AngleInformation",
            {integer("cameraposture", may), integer("rolling", may), integer("pitching", may)}),
        decodes<CCAPILiveViewIncidental::LiveViewData>(
            "LiveViewData", {nested("histogram", may, R"([[7]])", "Expected to decode Array"),
                             nested("afframe", may, R"([{}])", "Expected to decode Array"),
                             record("image", may, "Rect", R"({})"), record("visible", may, "Rect", R"({})"),
                             record("zoom", may, "Rect", R"({})"), record("diorama", may, "Rect", R"({})"),
                             record("systemtime", may, "SystemTime", R"({})")}),
        decodes<CCAPILiveViewIncidental>("CCAPILiveViewIncidental",
                                         {record("liveviewdata", may, "LiveViewData", R"({})"),
                                          record("angleinformation", may, "AngleInformation", R"({})")}),
        decodes<CCAPILiveViewInfo>(
            "CCAPILiveViewInfo",
            {nested("afframe", may, R"([{"positionx":7,"positiony":7}])", "Expected to decode Array")}),
        roundTrip<CCAPIModifyContentGPSRequest>(
            "CCAPIModifyContentGPSRequest",
            {text("action", must),
             record(
                 "value", must, "CCAPIGPSInfo",
                 R"({"latitude_ref":"latitude_ref","latitude":[7],"longitude_ref":"longitude_ref","longitude":[7],"altitude_ref":"altitude_ref","altitude":[7],"timestamp":[7],"mapdatum":"mapdatum","status":"status","datestamp":"datestamp"})")}),
        roundTrip<CCAPIModifyContentValueRequest>("CCAPIModifyContentValueRequest",
                                                  {text("action", must), text("value", must)}),
        roundTrip<CCAPIMovieFileNameIndex>("CCAPIMovieFileNameIndex", {text("index", must)}),
        roundTrip<CCAPIMovieFileNameUserDefined>("CCAPIMovieFileNameUserDefined",
                                                 {text("userdefined", must)}),
        roundTrip<CCAPIMovieNumber>(
            "CCAPIMovieNumber", {integer("value", must),
                                 record("ability", may, "CCAPIIntRange", R"({"min":7,"max":7,"step":7})")}),
        roundTrip<CCAPINetworkConnectionAction>("CCAPINetworkConnectionAction", {text("action", must)}),
        roundTrip<CCAPINickname>("CCAPINickname", {text("nickname", must)}),
        decodes<CCAPIOpticalAFFrame>("CCAPIOpticalAFFrame",
                                     {integer("select", may), integer("x", may), integer("y", may),
                                      integer("width", may), integer("height", may)}),
        roundTrip<CCAPIOwnerName>("CCAPIOwnerName", {text("ownername", must)}),
        roundTrip<CCAPIPictureStyleDetail>(
            "CCAPIPictureStyleDetail",
            {record("value", must, "CCAPIPictureStyleParameters", R"({"contrast":2})"),
             record("ability", may, "CCAPIPictureStyleParameterRanges",
                    R"({"contrast":{"min":-4,"max":4,"step":1}})")}),
        decodes<CCAPIPictureStyleDefaults>(
            "CCAPIPictureStyleDefaults",
            {record("value", may, "CCAPIPictureStyleParameters", R"({"contrast":2})")}),
        decodes<CCAPIPowerZoomControl>(
            "CCAPIPowerZoomControl",
            {text("value", may), nested("ability", may, R"(["ability"])", "Expected to decode Array")}),
        roundTrip<CCAPIPowerZoomSetting>("CCAPIPowerZoomSetting",
                                         {text("speed", may), integer("level", may)}),
        roundTrip<CCAPIPowerZoomSettingAbility>(
            "CCAPIPowerZoomSettingAbility", {nested("speed", may, R"(["speed"])", "Expected to decode Array"),
                                             record("level", may, "CCAPIRangeAbility", R"({})")}),
        roundTrip<CCAPIPowerZoomSettingValue>(
            "CCAPIPowerZoomSettingValue", {record("value", may, "CCAPIPowerZoomSetting", R"({})"),
                                           record("ability", may, "CCAPIPowerZoomSettingAbility", R"({})")}),
        roundTrip<CCAPIPowerZoomStatus>("CCAPIPowerZoomStatus",
                                        {flag("status", must), text("sw", must), flag("moving", must),
                                         text("location", must), flag("equip", must), flag("battery", must),
                                         flag("lock", must), flag("limit", must), text("temperature", must)}),
        decodes<CCAPIRTPStatus>("CCAPIRTPStatus", {text("status", may), text("ipaddress", may)}),
        roundTrip<CCAPIRangeAbility>("CCAPIRangeAbility",
                                     {integer("min", may), integer("max", may), integer("step", may)}),
        roundTrip<CCAPIRangeSetting>(
            "CCAPIRangeSetting",
            {integer("value", may), record("ability", may, "CCAPIRangeAbility", R"({})")}),
        decodes<CCAPIRecordable>("CCAPIRecordable",
                                 {integer("recordableshots", may), integer("remainingtime", may)}),
        roundTrip<CCAPIRootEndpoint>("CCAPIRootEndpoint",
                                     {text("path", may), text("url", may), flag("get", may),
                                      flag("post", may), flag("put", may), flag("delete", may)}),
        roundTrip<CCAPISensorCleaning>("CCAPISensorCleaning", {flag("autopoweroff", must)}),
        roundTrip<CCAPIStillImageQuality>("CCAPIStillImageQuality",
                                          {text("raw", may), text("jpeg", may), text("heif", may)}),
        roundTrip<CCAPIStillImageQualityAbility>(
            "CCAPIStillImageQualityAbility",
            {nested("raw", may, R"(["raw"])", "Expected to decode Array"),
             nested("jpeg", may, R"(["jpeg"])", "Expected to decode Array"),
             nested("heif", may, R"(["heif"])", "Expected to decode Array")}),
        roundTrip<CCAPIStillImageQualitySetting>(
            "CCAPIStillImageQualitySetting",
            {record("value", may, "CCAPIStillImageQuality", R"({})"),
             record("ability", may, "CCAPIStillImageQualityAbility", R"({})")}),
        roundTrip<CCAPIStorage>("CCAPIStorage", {text("name", must), text("path", may), text("url", may),
                                                 text("accesscapability", may), integer("maxsize", may),
                                                 integer("spacesize", may), integer("contentsnumber", may)}),
        roundTrip<CCAPIStorageList>("CCAPIStorageList", {nested("storagelist", must, R"([{"name":"name"}])",
                                                                "Expected to decode Array")}),
        roundTrip<CCAPITemperature>("CCAPITemperature", {text("status", must)}),
        decodes<CCAPIVisibleRegion>("CCAPIVisibleRegion", {integer("x", may), integer("y", may),
                                                           integer("width", may), integer("height", may)}),
        roundTrip<CCAPIWhiteBalanceShift>("CCAPIWhiteBalanceShift", {integer("ba", may), integer("mg", may)}),
        roundTrip<CCAPIWhiteBalanceShiftAbility>("CCAPIWhiteBalanceShiftAbility",
                                                 {record("ba", may, "CCAPIRangeAbility", R"({})"),
                                                  record("mg", may, "CCAPIRangeAbility", R"({})")}),
        roundTrip<CCAPIWhiteBalanceShiftSetting>(
            "CCAPIWhiteBalanceShiftSetting",
            {record("value", may, "CCAPIWhiteBalanceShift", R"({})"),
             record("ability", may, "CCAPIWhiteBalanceShiftAbility", R"({})")}),
        roundTrip<CCAPIWiFiConnectionAction>("CCAPIWiFiConnectionAction", {text("action", must)}),
        roundTrip<CCAPIWiFiSetting>("CCAPIWiFiSetting", optionalTexts({"ssid",
                                                                       "method",
                                                                       "channel",
                                                                       "authentication",
                                                                       "encryption",
                                                                       "keyindex",
                                                                       "password",
                                                                       "ipaddressset",
                                                                       "ipaddress",
                                                                       "subnetmask",
                                                                       "gateway",
                                                                       "ipv4_ipaddressset",
                                                                       "ipv4_ipaddress",
                                                                       "ipv4_subnetmask",
                                                                       "ipv4_gateway",
                                                                       "ipv6_useipv6",
                                                                       "ipv6_manual_setting",
                                                                       "ipv6_manual_address",
                                                                       "ipv6_prefixlength",
                                                                       "ipv6_gateway"})),
        roundTrip<CCAPIWiFiSettingList>("CCAPIWiFiSettingList",
                                        {record("wifisetting_set1", may, "CCAPIWiFiSetting", R"({})"),
                                         record("wifisetting_set2", may, "CCAPIWiFiSetting", R"({})"),
                                         record("wifisetting_set3", may, "CCAPIWiFiSetting", R"({})")}),
        decodes<CCAPIZoomControl>("CCAPIZoomControl", {integer("value", may),
                                                       record("ability", may, "CCAPIRangeAbility", R"({})")}),
        roundTrip<CCAPISettingValue<std::string>>(
            "CCAPISettingValue",
            {text("value", must), nested("ability", may, R"(["ability"])", "Expected to decode Array")}),
        roundTrip<CCAPISettingValue<std::int64_t>>(
            "CCAPISettingValue",
            {integer("value", must), nested("ability", may, R"([7])", "Expected to decode Array")}),
        roundTrip<CCAPISettingPut<std::string>>("CCAPISettingPut", {text("value", must)}),
        roundTrip<CCAPISettingPut<std::int64_t>>("CCAPISettingPut", {integer("value", must)}),
    };
    return cases;
}

// The states a member can take in a generated text: its good value, its bad value, no key at all,
// or the key with a null.
enum class Form { good, bad, absent, null };

// The object with member i in the given form, those before it good and those after it as `rest`.
std::string objectText(const RecordCase& row, std::size_t i, Form form, Form rest) {
    // Works by position. For CCAPIIntRange with i = 1 and both forms bad, min comes before and
    // stays good, while max and step turn bad: {"min":7,"max":"7","step":"7"}. Keeping the earlier
    // members good means that the first failure can only come from member i.
    std::string out = "{";
    for (std::size_t k = 0; k < row.members.size(); ++k) {
        const Member& member = row.members[k];
        Form use = k < i ? Form::good : k == i ? form : rest;
        // Skipping comes before the comma is added, so an absent member leaves no stray separator,
        // even when it is the first or the last.
        if (use == Form::absent) {
            continue;
        }
        // out starts with the opening brace, so a length above 1 means that a member has already
        // been written and a comma is due.
        if (out.size() > 1) {
            out += ",";
        }
        out += keyText(member.key) + ":";
        // Absent has been dealt with above, so what is left after good and bad is null.
        out += use == Form::good ? member.good : use == Form::bad ? member.bad : "null";
    }
    return out + "}";
}

std::string allGood(const RecordCase& row) {
    // With i one past the last member, each k is below i and takes the good value. The two forms
    // passed are never used, and a record without members gives "{}".
    return objectText(row, row.members.size(), Form::good, Form::good);
}

// The shortest text the record accepts. CCAPIStorage gives {"name":"name"}, a record with only
// optional members gives "{}", and one where all are required gives the same text as allGood.
std::string requiredOnly(const RecordCase& row) {
    std::string out = "{";
    for (const Member& member : row.members) {
        if (member.presence == must) {
            out += (out.size() > 1 ? "," : "") + keyText(member.key) + ":" + member.good;
        }
    }
    return out + "}";
}

// The failure of reading the text, none when it reads.
std::optional<std::string> failure(const RecordCase& row, const std::string& json) {
    // Parsing the text happens inside the try along with decoding. Only DecodingError becomes a
    // message; another kind of exception leaves the function and shows up as a failing test
    // instead of as a returned value.
    try {
        row.decode(JSONValue::fromJSONData(json));
    } catch (const JSONValue::DecodingError& error) {
        return error.message();
    }
    return std::nullopt;
}

TEST(CCAPIRecordCoding, EveryRecordIsReadFromAnObjectOnly) {
    for (const auto& row : records()) {
        SCOPED_TRACE(row.type);
        // A list, a text, a number and a null, which are the kinds of JSON value other than an
        // object and a boolean. The message has no "Key" part, because the failure concerns the
        // record itself. Even records whose members are all optional must refuse these, so null is
        // not read as an empty record.
        for (std::string json : {"[]", "\"x\"", "7", "null"}) {
            EXPECT_EQ(failure(row, json), "Expected to decode " + row.type + " from an object") << json;
        }
    }
}

TEST(CCAPIRecordCoding, MembersAreCheckedInOrderEachWithItsOwnFailure) {
    for (const auto& row : records()) {
        SCOPED_TRACE(row.type);
        for (std::size_t i = 0; i < row.members.size(); ++i) {
            const Member& member = row.members[i];
            SCOPED_TRACE(member.key);
            // Later members are bad too, so the expected message also proves that decoding stops
            // at the first failure. For CCAPIIntRange with i = 1 the answer is Key "max": Expected
            // to decode an integer, although step is wrong as well.
            EXPECT_EQ(failure(row, objectText(row, i, Form::bad, Form::bad)),
                      "Key " + keyText(member.key) + ": " + member.badMessage);
            if (member.presence == must) {
                // This message names the key in its own wording and does not get the "Key" prefix
                // that wrong kinds get.
                std::string missing = "No value associated with key " + keyText(member.key);
                // Again the rest is bad, so a missing member has to be reported before the decoder
                // looks at the ones after it. For CCAPIContentsNumber with i = 0 the text is
                // {"pagenumber":"7"}, and the failure must be about contentsnumber.
                EXPECT_EQ(failure(row, objectText(row, i, Form::absent, Form::bad)), missing);
                // A null in place of a required value gives the same message as a missing key, not
                // the message for a wrong kind.
                EXPECT_EQ(failure(row, objectText(row, i, Form::null, Form::bad)), missing);
            } else {
                // The rest must be good this time: an optional member that is absent lets decoding
                // carry on, so a bad one after it would produce its own failure. For CCAPILens
                // with i = 0 the text is {"mount":true}.
                EXPECT_EQ(failure(row, objectText(row, i, Form::absent, Form::good)), std::nullopt);
                EXPECT_EQ(failure(row, objectText(row, i, Form::null, Form::good)), std::nullopt);
            }
        }
        // Both ends of the accepted range, with all members present and with only the required
        // ones. For a record without members this is the only check in the loop, as the inner loop
        // has nothing to visit.
        EXPECT_EQ(failure(row, allGood(row)), std::nullopt);
        EXPECT_EQ(failure(row, requiredOnly(row)), std::nullopt);
    }
}

TEST(CCAPIRecordCoding, RecordsSentAreWrittenKeyForKeyAsRead) {
    for (const auto& row : records()) {
        // Rows made by decodes have no way to write, and calling an empty std::function would
        // throw.
        if (!row.rewrite) {
            continue;
        }
        SCOPED_TRACE(row.type);
        std::string full = allGood(row);
        // Compares strings, not parsed values, so a changed key order or an added space counts as
        // a difference.
        EXPECT_EQ(row.rewrite(JSONValue::fromJSONData(full)), full);
        // Optional members that were not read must not appear in the output, not even as null.
        EXPECT_EQ(row.rewrite(JSONValue::fromJSONData(requiredOnly(row))), requiredOnly(row));
        // Unknown members are dropped and null ones written as absent.
        std::string extra =
            full.size() > 2 ? full.substr(0, full.size() - 1) + ",\"unknown\":1}" : "{\"unknown\":1}";
        // The unknown key goes in before the closing brace. A text longer than "{}" needs a comma
        // in front of it, whereas "{}" itself, as CCAPIEmptyResponse gives, becomes {"unknown":1}
        // without one. Reading must accept the extra key, and writing must not bring it back.
        EXPECT_EQ(row.rewrite(JSONValue::fromJSONData(extra)), full);
        // Optional members are spelled out as null here, unlike in requiredOnly, which leaves them
        // out. CCAPIStorage starts as {"name":"name","path":null and has to come back as
        // {"name":"name"}.
        std::string nulls = "{";
        for (const Member& member : row.members) {
            nulls += (nulls.size() > 1 ? "," : "") + keyText(member.key) + ":" +
                     (member.presence == must ? member.good : "null");
        }
        // The closing brace is added here because the loop leaves the text open.
        EXPECT_EQ(row.rewrite(JSONValue::fromJSONData(nulls + "}")), requiredOnly(row));
    }
}

// These records are built in code and only encoded, so the expected text is written out by hand
// instead of coming from a row. Key names, key order and the treatment of absent members are fixed
// by that text.
TEST(CCAPIRecordCoding, BodiesOnlySentKeepTheirForm) {
    // The members are filled by position, so this list depends on the order in which CCAPIGPS
    // declares them. Each inner pair is written as a list of two numbers: {1234, 100} becomes
    // [1234,100], with no division carried out.
    CCAPIGPS gps{"N",
                 {{35, 1}, {40, 1}, {1234, 100}},
                 "E",
                 {{139, 1}, {45, 1}, {5678, 100}},
                 "0",
                 {10, 1},
                 {{12, 1}, {30, 1}, {0, 1}},
                 "WGS-84",
                 "A",
                 "2026:05:01"};
    // Used twice below: on its own for the record, and pasted into the body that wraps it under
    // the gps key. That way both are held to the same form. The adjacent literals join into one
    // string without line breaks.
    const std::string gpsText =
        R"({"latitude_ref":"N","latitude":{"degree":[35,1],"minute":[40,1],"second":[1234,100]},)"
        R"("longitude_ref":"E","longitude":{"degree":[139,1],"minute":[45,1],"second":[5678,100]},)"
        R"("altitude_ref":"0","altitude":[10,1],"timestamp":{"hour":[12,1],"minute":[30,1],"second":[0,1]},)"
        R"("mapdatum":"WGS-84","status":"A","datestamp":"2026:05:01"})";
    struct Case {
        std::string_view record;
        // Encoded while the array is being built, so the loop below only compares finished
        // strings.
        std::string text;
        // The pairs of requests with and without their optional member show the rule for absence:
        // a stop without an address is written with the action alone. A false is a value and is
        // written, as in "apply_result":false.
        std::string expected;
    } cases[] = {
        {"CCAPIActionRequest", encodedText(CCAPIActionRequest{"start"}), R"({"action":"start"})"},
        {"CCAPIFramePosition", encodedText(CCAPIFramePosition{-3, 4000}),
         R"({"positionx":-3,"positiony":4000})"},
        {"CCAPILiveViewStart", encodedText(CCAPILiveViewStart{"small", "keep"}),
         R"({"liveviewsize":"small","cameradisplay":"keep"})"},
        {"CCAPIShutterButton", encodedText(CCAPIShutterButton{true}), R"({"af":true})"},
        {"CCAPIShutterButtonManual", encodedText(CCAPIShutterButtonManual{"full_press", false}),
         R"({"action":"full_press","af":false})"},
        {"CCAPIRTPRequest", encodedText(CCAPIRTPRequest{"start", "10.0.0.2"}),
         R"({"action":"start","ipaddress":"10.0.0.2"})"},
        {"CCAPIRTPRequest", encodedText(CCAPIRTPRequest{"stop", std::nullopt}), R"({"action":"stop"})"},
        {"CCAPIHFFlickerDetectionRequest", encodedText(CCAPIHFFlickerDetectionRequest{"start", false}),
         R"({"action":"start","apply_result":false})"},
        {"CCAPIHFFlickerDetectionRequest", encodedText(CCAPIHFFlickerDetectionRequest{"stop", std::nullopt}),
         R"({"action":"stop"})"},
        {"CCAPIModifyContentGPSBody", encodedText(CCAPIModifyContentGPSBody(gps)),
         R"({"action":"gps","gps":)" + gpsText + "}"},
        {"CCAPIGPS", encodedText(gps), gpsText},
        {"CCAPIEmptyResponse", encodedText(CCAPIEmptyResponse{}), "{}"},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, so one run reports each body that differs,
    // with the record's name to tell them apart.
    for (const auto& c : cases) {
        EXPECT_EQ(c.text, c.expected) << c.record;
    }
}

} // namespace
} // namespace korvane::ccapi_record_coding
