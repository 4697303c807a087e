#include "KorvaneCCAPI/endpoints/CCAPIFunctionEndpoints.h"

#include "KorvaneCCAPI/endpoints/CCAPIEndpointPath.h"
#include "KorvaneCCAPI/models/CCAPICardFormat.h"
#include "KorvaneCCAPI/models/CCAPISensorCleaning.h"
#include "KorvaneCCAPI/models/CCAPISettingPut.h"
#include "KorvaneCCAPI/transport/CCAPITypedRequests.h"

#include <optional>
#include <utility>

namespace korvane {
Async<CCAPICopyright> registeredCopyright(std::shared_ptr<CCAPIClient> client) {
    return readEndpoint<CCAPICopyright>(std::move(client), "functions/registeredname/copyright");
}

Async<void> setRegisteredCopyright(std::shared_ptr<CCAPIClient> client, std::string value) {
    return commandEndpoint(std::move(client), CCAPIHTTPMethod::put, "functions/registeredname/copyright",
                           CCAPICopyright{std::move(value)}.encodeJSON());
}

Async<void> deleteRegisteredCopyright(std::shared_ptr<CCAPIClient> client) {
    return commandEndpoint(std::move(client), CCAPIHTTPMethod::delete_, "functions/registeredname/copyright");
}

Async<CCAPIAuthor> registeredAuthor(std::shared_ptr<CCAPIClient> client) {
    return readEndpoint<CCAPIAuthor>(std::move(client), "functions/registeredname/author");
}

Async<void> setRegisteredAuthor(std::shared_ptr<CCAPIClient> client, std::string value) {
    return commandEndpoint(std::move(client), CCAPIHTTPMethod::put, "functions/registeredname/author",
                           CCAPIAuthor{std::move(value)}.encodeJSON());
}

Async<void> deleteRegisteredAuthor(std::shared_ptr<CCAPIClient> client) {
    return commandEndpoint(std::move(client), CCAPIHTTPMethod::delete_, "functions/registeredname/author");
}

Async<CCAPIOwnerName> registeredOwnerName(std::shared_ptr<CCAPIClient> client) {
    return readEndpoint<CCAPIOwnerName>(std::move(client), "functions/registeredname/ownername");
}

Async<void> setRegisteredOwnerName(std::shared_ptr<CCAPIClient> client, std::string value) {
    return commandEndpoint(std::move(client), CCAPIHTTPMethod::put, "functions/registeredname/ownername",
                           CCAPIOwnerName{std::move(value)}.encodeJSON());
}

Async<void> deleteRegisteredOwnerName(std::shared_ptr<CCAPIClient> client) {
    return commandEndpoint(std::move(client), CCAPIHTTPMethod::delete_, "functions/registeredname/ownername");
}

Async<CCAPINickname> registeredNickname(std::shared_ptr<CCAPIClient> client) {
    return readEndpoint<CCAPINickname>(std::move(client), "functions/registeredname/nickname");
}

Async<void> setRegisteredNickname(std::shared_ptr<CCAPIClient> client, std::string value) {
    return commandEndpoint(std::move(client), CCAPIHTTPMethod::put, "functions/registeredname/nickname",
                           CCAPINickname{std::move(value)}.encodeJSON());
}

Async<void> deleteRegisteredNickname(std::shared_ptr<CCAPIClient> client) {
    return commandEndpoint(std::move(client), CCAPIHTTPMethod::delete_, "functions/registeredname/nickname");
}

Async<CCAPIDateTime> dateTime(std::shared_ptr<CCAPIClient> client) {
    return readEndpoint<CCAPIDateTime>(std::move(client), "functions/datetime");
}

Async<void> setDateTime(std::shared_ptr<CCAPIClient> client, std::string datetime, bool dst) {
    return commandEndpoint(std::move(client), CCAPIHTTPMethod::put, "functions/datetime",
                           CCAPIDateTime{std::move(datetime), dst}.encodeJSON());
}

Async<void> formatCard(std::shared_ptr<CCAPIClient> client, std::string value) {
    return commandEndpoint(std::move(client), CCAPIHTTPMethod::post, "functions/cardformat",
                           CCAPICardFormat{std::move(value)}.encodeJSON());
}

Async<CCAPISettingValue<std::string>> beep(std::shared_ptr<CCAPIClient> client) {
    return readEndpoint<CCAPISettingValue<std::string>>(std::move(client), "functions/beep");
}

Async<void> setBeep(std::shared_ptr<CCAPIClient> client, std::string value) {
    return commandEndpoint(std::move(client), CCAPIHTTPMethod::put, "functions/beep",
                           CCAPISettingPut<std::string>{std::move(value)}.encodeJSON());
}

Async<CCAPISettingValue<std::string>> displayOff(std::shared_ptr<CCAPIClient> client) {
    return readEndpoint<CCAPISettingValue<std::string>>(std::move(client), "functions/displayoff");
}

Async<void> setDisplayOff(std::shared_ptr<CCAPIClient> client, std::string value) {
    return commandEndpoint(std::move(client), CCAPIHTTPMethod::put, "functions/displayoff",
                           CCAPISettingPut<std::string>{std::move(value)}.encodeJSON());
}

Async<CCAPISettingValue<std::string>> autoPowerOff(std::shared_ptr<CCAPIClient> client) {
    return readEndpoint<CCAPISettingValue<std::string>>(std::move(client), "functions/autopoweroff");
}

Async<void> setAutoPowerOff(std::shared_ptr<CCAPIClient> client, std::string value) {
    return commandEndpoint(std::move(client), CCAPIHTTPMethod::put, "functions/autopoweroff",
                           CCAPISettingPut<std::string>{std::move(value)}.encodeJSON());
}

Async<void> cleanSensor(std::shared_ptr<CCAPIClient> client, bool value) {
    return commandEndpoint(std::move(client), CCAPIHTTPMethod::post, "functions/sensorcleaning",
                           CCAPISensorCleaning{value}.encodeJSON());
}

Async<CCAPISettingValue<std::string>> recordFunctionsSeparate(std::shared_ptr<CCAPIClient> client) {
    return readEndpoint<CCAPISettingValue<std::string>>(std::move(client),
                                                        "functions/recordfunctions/separate");
}

Async<void> setRecordFunctionsSeparate(std::shared_ptr<CCAPIClient> client, std::string value) {
    return commandEndpoint(std::move(client), CCAPIHTTPMethod::put, "functions/recordfunctions/separate",
                           CCAPISettingPut<std::string>{std::move(value)}.encodeJSON());
}

Async<CCAPISettingValue<std::string>> recordFunctionsStillImage(std::shared_ptr<CCAPIClient> client) {
    return readEndpoint<CCAPISettingValue<std::string>>(std::move(client),
                                                        "functions/recordfunctions/stillimage");
}

Async<void> setRecordFunctionsStillImage(std::shared_ptr<CCAPIClient> client, std::string value) {
    return commandEndpoint(std::move(client), CCAPIHTTPMethod::put, "functions/recordfunctions/stillimage",
                           CCAPISettingPut<std::string>{std::move(value)}.encodeJSON());
}

Async<CCAPISettingValue<std::string>> recordFunctionsMovie(std::shared_ptr<CCAPIClient> client) {
    return readEndpoint<CCAPISettingValue<std::string>>(std::move(client), "functions/recordfunctions/movie");
}

Async<void> setRecordFunctionsMovie(std::shared_ptr<CCAPIClient> client, std::string value) {
    return commandEndpoint(std::move(client), CCAPIHTTPMethod::put, "functions/recordfunctions/movie",
                           CCAPISettingPut<std::string>{std::move(value)}.encodeJSON());
}

Async<CCAPISettingValue<std::string>> cardSelectionStillImage(std::shared_ptr<CCAPIClient> client) {
    return readEndpoint<CCAPISettingValue<std::string>>(std::move(client),
                                                        "functions/cardselection/stillimage");
}

Async<void> setCardSelectionStillImage(std::shared_ptr<CCAPIClient> client, std::string value) {
    return commandEndpoint(std::move(client), CCAPIHTTPMethod::put, "functions/cardselection/stillimage",
                           CCAPISettingPut<std::string>{std::move(value)}.encodeJSON());
}

Async<CCAPISettingValue<std::string>> cardSelectionMovie(std::shared_ptr<CCAPIClient> client) {
    return readEndpoint<CCAPISettingValue<std::string>>(std::move(client), "functions/cardselection/movie");
}

Async<void> setCardSelectionMovie(std::shared_ptr<CCAPIClient> client, std::string value) {
    return commandEndpoint(std::move(client), CCAPIHTTPMethod::put, "functions/cardselection/movie",
                           CCAPISettingPut<std::string>{std::move(value)}.encodeJSON());
}

Async<CCAPISettingValue<std::string>> fanMode(std::shared_ptr<CCAPIClient> client) {
    return readEndpoint<CCAPISettingValue<std::string>>(std::move(client), "functions/fanmode");
}

Async<void> setFanMode(std::shared_ptr<CCAPIClient> client, std::string value) {
    return commandEndpoint(std::move(client), CCAPIHTTPMethod::put, "functions/fanmode",
                           CCAPISettingPut<std::string>{std::move(value)}.encodeJSON());
}

Async<CCAPISettingValue<std::string>> fanSpeed(std::shared_ptr<CCAPIClient> client) {
    return readEndpoint<CCAPISettingValue<std::string>>(std::move(client), "functions/fanspeed");
}

Async<void> setFanSpeed(std::shared_ptr<CCAPIClient> client, std::string value) {
    return commandEndpoint(std::move(client), CCAPIHTTPMethod::put, "functions/fanspeed",
                           CCAPISettingPut<std::string>{std::move(value)}.encodeJSON());
}

Async<CCAPISettingValue<std::string>> screenDimmer(std::shared_ptr<CCAPIClient> client) {
    return readEndpoint<CCAPISettingValue<std::string>>(std::move(client), "functions/screendimmer");
}

Async<void> setScreenDimmer(std::shared_ptr<CCAPIClient> client, std::string value) {
    return commandEndpoint(std::move(client), CCAPIHTTPMethod::put, "functions/screendimmer",
                           CCAPISettingPut<std::string>{std::move(value)}.encodeJSON());
}

Async<CCAPISettingValue<std::string>> viewfinderOff(std::shared_ptr<CCAPIClient> client) {
    return readEndpoint<CCAPISettingValue<std::string>>(std::move(client), "functions/viewfinderoff");
}

Async<void> setViewfinderOff(std::shared_ptr<CCAPIClient> client, std::string value) {
    return commandEndpoint(std::move(client), CCAPIHTTPMethod::put, "functions/viewfinderoff",
                           CCAPISettingPut<std::string>{std::move(value)}.encodeJSON());
}

Async<CCAPIDirectoryName> createDirectory(std::shared_ptr<CCAPIClient> client, std::string name) {
    const std::string path = co_await ccapiEndpointPath(client, "functions/directory/createdirectory");
    co_return co_await client->sendDecoded<CCAPIDirectoryName>(
        CCAPIHTTPMethod::post, path, {}, CCAPIDirectoryName{std::move(name)}.encodeJSON());
}

Async<CCAPISettingValue<std::string>> directorySelection(std::shared_ptr<CCAPIClient> client) {
    return readEndpoint<CCAPISettingValue<std::string>>(std::move(client),
                                                        "functions/directory/directoryselection");
}

Async<void> setDirectorySelection(std::shared_ptr<CCAPIClient> client, std::string value) {
    return commandEndpoint(std::move(client), CCAPIHTTPMethod::put, "functions/directory/directoryselection",
                           CCAPISettingPut<std::string>{std::move(value)}.encodeJSON());
}

Async<CCAPISettingValue<std::string>> stillFileName(std::shared_ptr<CCAPIClient> client) {
    return readEndpoint<CCAPISettingValue<std::string>>(std::move(client),
                                                        "functions/filename/stills/filename");
}

Async<void> setStillFileName(std::shared_ptr<CCAPIClient> client, std::string value) {
    return commandEndpoint(std::move(client), CCAPIHTTPMethod::put, "functions/filename/stills/filename",
                           CCAPISettingPut<std::string>{std::move(value)}.encodeJSON());
}

Async<CCAPIFileNameUserSetting1> stillFileNameUserSetting1(std::shared_ptr<CCAPIClient> client) {
    return readEndpoint<CCAPIFileNameUserSetting1>(std::move(client),
                                                   "functions/filename/stills/usersetting1");
}

Async<void> setStillFileNameUserSetting1(std::shared_ptr<CCAPIClient> client, std::string value) {
    return commandEndpoint(std::move(client), CCAPIHTTPMethod::put, "functions/filename/stills/usersetting1",
                           CCAPIFileNameUserSetting1{std::move(value)}.encodeJSON());
}

Async<CCAPIFileNameUserSetting2> stillFileNameUserSetting2(std::shared_ptr<CCAPIClient> client) {
    return readEndpoint<CCAPIFileNameUserSetting2>(std::move(client),
                                                   "functions/filename/stills/usersetting2");
}

Async<void> setStillFileNameUserSetting2(std::shared_ptr<CCAPIClient> client, std::string value) {
    return commandEndpoint(std::move(client), CCAPIHTTPMethod::put, "functions/filename/stills/usersetting2",
                           CCAPIFileNameUserSetting2{std::move(value)}.encodeJSON());
}

Async<CCAPIMovieFileNameIndex> movieFileNameIndex(std::shared_ptr<CCAPIClient> client) {
    return readEndpoint<CCAPIMovieFileNameIndex>(std::move(client), "functions/filename/movies/index");
}

Async<void> setMovieFileNameIndex(std::shared_ptr<CCAPIClient> client, std::string value) {
    return commandEndpoint(std::move(client), CCAPIHTTPMethod::put, "functions/filename/movies/index",
                           CCAPIMovieFileNameIndex{std::move(value)}.encodeJSON());
}

Async<CCAPIMovieNumber> movieReelNumber(std::shared_ptr<CCAPIClient> client) {
    return readEndpoint<CCAPIMovieNumber>(std::move(client), "functions/filename/movies/reelnum");
}

Async<void> setMovieReelNumber(std::shared_ptr<CCAPIClient> client, std::int64_t value) {
    return commandEndpoint(std::move(client), CCAPIHTTPMethod::put, "functions/filename/movies/reelnum",
                           CCAPISettingPut<std::int64_t>{value}.encodeJSON());
}

Async<CCAPIMovieNumber> movieClipNumber(std::shared_ptr<CCAPIClient> client) {
    return readEndpoint<CCAPIMovieNumber>(std::move(client), "functions/filename/movies/clipnum");
}

Async<void> setMovieClipNumber(std::shared_ptr<CCAPIClient> client, std::int64_t value) {
    return commandEndpoint(std::move(client), CCAPIHTTPMethod::put, "functions/filename/movies/clipnum",
                           CCAPISettingPut<std::int64_t>{value}.encodeJSON());
}

Async<CCAPIMovieFileNameUserDefined> movieFileNameUserDefined(std::shared_ptr<CCAPIClient> client) {
    return readEndpoint<CCAPIMovieFileNameUserDefined>(std::move(client),
                                                       "functions/filename/movies/userdefined");
}

Async<void> setMovieFileNameUserDefined(std::shared_ptr<CCAPIClient> client, std::string value) {
    return commandEndpoint(std::move(client), CCAPIHTTPMethod::put, "functions/filename/movies/userdefined",
                           CCAPIMovieFileNameUserDefined{std::move(value)}.encodeJSON());
}

} // namespace korvane
