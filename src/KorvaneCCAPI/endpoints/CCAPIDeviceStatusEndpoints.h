#pragma once

#include "Concurrency/Async.h"
#include "KorvaneCCAPI/models/CCAPIBattery.h"
#include "KorvaneCCAPI/models/CCAPIBatteryList.h"
#include "KorvaneCCAPI/models/CCAPICurrentDirectory.h"
#include "KorvaneCCAPI/models/CCAPICurrentStorage.h"
#include "KorvaneCCAPI/models/CCAPIPowerZoomStatus.h"
#include "KorvaneCCAPI/models/CCAPITemperature.h"
#include "KorvaneCCAPI/transport/CCAPIClient.h"

#include <memory>

namespace korvane {

// The camera's status under "devicestatus", asked anew at every call and returned whole.
Async<CCAPICurrentStorage> currentStorage(std::shared_ptr<CCAPIClient> client);
Async<CCAPICurrentDirectory> currentDirectory(std::shared_ptr<CCAPIClient> client);
Async<CCAPIBattery> battery(std::shared_ptr<CCAPIClient> client);
Async<CCAPIBatteryList> batteryList(std::shared_ptr<CCAPIClient> client);
Async<CCAPITemperature> temperature(std::shared_ptr<CCAPIClient> client);
Async<CCAPIPowerZoomStatus> powerZoomStatus(std::shared_ptr<CCAPIClient> client);

} // namespace korvane
