#pragma once

#include "Concurrency/Async.h"
#include "KorvaneCCAPI/models/CCAPIAFAreaInformation.h"
#include "KorvaneCCAPI/models/CCAPIAFFrameInformation.h"
#include "KorvaneCCAPI/models/CCAPISettingValue.h"
#include "KorvaneCCAPI/transport/CCAPIClient.h"

#include <memory>
#include <string>

namespace korvane {

// The optical viewfinder's autofocus under "shooting/opticalfinder/": how AF areas are chosen,
// the area chosen, and where the viewfinder draws its AF frames and areas. Each fails with
// notActivated, before anything is sent, on a camera that does not list it.

Async<CCAPISettingValue<std::string>> afAreaSelectionMode(std::shared_ptr<CCAPIClient> client);
Async<void> setAFAreaSelectionMode(std::shared_ptr<CCAPIClient> client, std::string value);
Async<CCAPISettingValue<std::string>> afAreaSelection(std::shared_ptr<CCAPIClient> client);
Async<void> setAFAreaSelection(std::shared_ptr<CCAPIClient> client, std::string value);
Async<CCAPIAFFrameInformation> afFrameInformation(std::shared_ptr<CCAPIClient> client);
Async<CCAPIAFAreaInformation> afAreaInformation(std::shared_ptr<CCAPIClient> client);

} // namespace korvane
