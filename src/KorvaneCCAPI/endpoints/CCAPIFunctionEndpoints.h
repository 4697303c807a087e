#pragma once

#include "Concurrency/Async.h"
#include "KorvaneCCAPI/models/CCAPIAuthor.h"
#include "KorvaneCCAPI/models/CCAPICopyright.h"
#include "KorvaneCCAPI/models/CCAPIDateTime.h"
#include "KorvaneCCAPI/models/CCAPIDirectoryName.h"
#include "KorvaneCCAPI/models/CCAPIFileNameUserSetting1.h"
#include "KorvaneCCAPI/models/CCAPIFileNameUserSetting2.h"
#include "KorvaneCCAPI/models/CCAPIMovieFileNameIndex.h"
#include "KorvaneCCAPI/models/CCAPIMovieFileNameUserDefined.h"
#include "KorvaneCCAPI/models/CCAPIMovieNumber.h"
#include "KorvaneCCAPI/models/CCAPINickname.h"
#include "KorvaneCCAPI/models/CCAPIOwnerName.h"
#include "KorvaneCCAPI/models/CCAPISettingValue.h"
#include "KorvaneCCAPI/transport/CCAPIClient.h"

#include <cstdint>
#include <memory>
#include <string>

namespace korvane {

// The camera's functions other than its network: registered names, date and time, card format,
// beep and power, sensor cleaning, record functions and card selection, fan, screen and
// viewfinder, directories and file names. Reads return the camera's answer whole; writes send
// the value unchecked and read no answer (except createDirectory, which returns the name the
// camera chose).

// "functions/registeredname/copyright"
Async<CCAPICopyright> registeredCopyright(std::shared_ptr<CCAPIClient> client);
Async<void> setRegisteredCopyright(std::shared_ptr<CCAPIClient> client, std::string value);
Async<void> deleteRegisteredCopyright(std::shared_ptr<CCAPIClient> client);
// "functions/registeredname/author"
Async<CCAPIAuthor> registeredAuthor(std::shared_ptr<CCAPIClient> client);
Async<void> setRegisteredAuthor(std::shared_ptr<CCAPIClient> client, std::string value);
Async<void> deleteRegisteredAuthor(std::shared_ptr<CCAPIClient> client);
// "functions/registeredname/ownername"
Async<CCAPIOwnerName> registeredOwnerName(std::shared_ptr<CCAPIClient> client);
Async<void> setRegisteredOwnerName(std::shared_ptr<CCAPIClient> client, std::string value);
Async<void> deleteRegisteredOwnerName(std::shared_ptr<CCAPIClient> client);
// "functions/registeredname/nickname"
Async<CCAPINickname> registeredNickname(std::shared_ptr<CCAPIClient> client);
Async<void> setRegisteredNickname(std::shared_ptr<CCAPIClient> client, std::string value);
Async<void> deleteRegisteredNickname(std::shared_ptr<CCAPIClient> client);
// "functions/datetime"
Async<CCAPIDateTime> dateTime(std::shared_ptr<CCAPIClient> client);
Async<void> setDateTime(std::shared_ptr<CCAPIClient> client, std::string datetime, bool dst);
// "functions/cardformat"
Async<void> formatCard(std::shared_ptr<CCAPIClient> client, std::string value);
// "functions/beep"
Async<CCAPISettingValue<std::string>> beep(std::shared_ptr<CCAPIClient> client);
Async<void> setBeep(std::shared_ptr<CCAPIClient> client, std::string value);
// "functions/displayoff"
Async<CCAPISettingValue<std::string>> displayOff(std::shared_ptr<CCAPIClient> client);
Async<void> setDisplayOff(std::shared_ptr<CCAPIClient> client, std::string value);
// "functions/autopoweroff"
Async<CCAPISettingValue<std::string>> autoPowerOff(std::shared_ptr<CCAPIClient> client);
Async<void> setAutoPowerOff(std::shared_ptr<CCAPIClient> client, std::string value);
// "functions/sensorcleaning"
Async<void> cleanSensor(std::shared_ptr<CCAPIClient> client, bool value);
// "functions/recordfunctions/separate"
Async<CCAPISettingValue<std::string>> recordFunctionsSeparate(std::shared_ptr<CCAPIClient> client);
Async<void> setRecordFunctionsSeparate(std::shared_ptr<CCAPIClient> client, std::string value);
// "functions/recordfunctions/stillimage"
Async<CCAPISettingValue<std::string>> recordFunctionsStillImage(std::shared_ptr<CCAPIClient> client);
Async<void> setRecordFunctionsStillImage(std::shared_ptr<CCAPIClient> client, std::string value);
// "functions/recordfunctions/movie"
Async<CCAPISettingValue<std::string>> recordFunctionsMovie(std::shared_ptr<CCAPIClient> client);
Async<void> setRecordFunctionsMovie(std::shared_ptr<CCAPIClient> client, std::string value);
// "functions/cardselection/stillimage"
Async<CCAPISettingValue<std::string>> cardSelectionStillImage(std::shared_ptr<CCAPIClient> client);
Async<void> setCardSelectionStillImage(std::shared_ptr<CCAPIClient> client, std::string value);
// "functions/cardselection/movie"
Async<CCAPISettingValue<std::string>> cardSelectionMovie(std::shared_ptr<CCAPIClient> client);
Async<void> setCardSelectionMovie(std::shared_ptr<CCAPIClient> client, std::string value);
// "functions/fanmode"
Async<CCAPISettingValue<std::string>> fanMode(std::shared_ptr<CCAPIClient> client);
Async<void> setFanMode(std::shared_ptr<CCAPIClient> client, std::string value);
// "functions/fanspeed"
Async<CCAPISettingValue<std::string>> fanSpeed(std::shared_ptr<CCAPIClient> client);
Async<void> setFanSpeed(std::shared_ptr<CCAPIClient> client, std::string value);
// "functions/screendimmer"
Async<CCAPISettingValue<std::string>> screenDimmer(std::shared_ptr<CCAPIClient> client);
Async<void> setScreenDimmer(std::shared_ptr<CCAPIClient> client, std::string value);
// "functions/viewfinderoff"
Async<CCAPISettingValue<std::string>> viewfinderOff(std::shared_ptr<CCAPIClient> client);
Async<void> setViewfinderOff(std::shared_ptr<CCAPIClient> client, std::string value);
// "functions/directory/createdirectory"
Async<CCAPIDirectoryName> createDirectory(std::shared_ptr<CCAPIClient> client, std::string name);
// "functions/directory/directoryselection"
Async<CCAPISettingValue<std::string>> directorySelection(std::shared_ptr<CCAPIClient> client);
Async<void> setDirectorySelection(std::shared_ptr<CCAPIClient> client, std::string value);
// "functions/filename/stills/filename"
Async<CCAPISettingValue<std::string>> stillFileName(std::shared_ptr<CCAPIClient> client);
Async<void> setStillFileName(std::shared_ptr<CCAPIClient> client, std::string value);
// "functions/filename/stills/usersetting1"
Async<CCAPIFileNameUserSetting1> stillFileNameUserSetting1(std::shared_ptr<CCAPIClient> client);
Async<void> setStillFileNameUserSetting1(std::shared_ptr<CCAPIClient> client, std::string value);
// "functions/filename/stills/usersetting2"
Async<CCAPIFileNameUserSetting2> stillFileNameUserSetting2(std::shared_ptr<CCAPIClient> client);
Async<void> setStillFileNameUserSetting2(std::shared_ptr<CCAPIClient> client, std::string value);
// "functions/filename/movies/index"
Async<CCAPIMovieFileNameIndex> movieFileNameIndex(std::shared_ptr<CCAPIClient> client);
Async<void> setMovieFileNameIndex(std::shared_ptr<CCAPIClient> client, std::string value);
// "functions/filename/movies/reelnum"
Async<CCAPIMovieNumber> movieReelNumber(std::shared_ptr<CCAPIClient> client);
Async<void> setMovieReelNumber(std::shared_ptr<CCAPIClient> client, std::int64_t value);
// "functions/filename/movies/clipnum"
Async<CCAPIMovieNumber> movieClipNumber(std::shared_ptr<CCAPIClient> client);
Async<void> setMovieClipNumber(std::shared_ptr<CCAPIClient> client, std::int64_t value);
// "functions/filename/movies/userdefined"
Async<CCAPIMovieFileNameUserDefined> movieFileNameUserDefined(std::shared_ptr<CCAPIClient> client);
Async<void> setMovieFileNameUserDefined(std::shared_ptr<CCAPIClient> client, std::string value);

} // namespace korvane
