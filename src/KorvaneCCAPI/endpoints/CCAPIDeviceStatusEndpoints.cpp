#include "KorvaneCCAPI/endpoints/CCAPIDeviceStatusEndpoints.h"

#include "KorvaneCCAPI/endpoints/CCAPIEndpointPath.h"

#include <utility>

namespace korvane {

Async<CCAPICurrentStorage> currentStorage(std::shared_ptr<CCAPIClient> client) {
    return readEndpoint<CCAPICurrentStorage>(std::move(client), "devicestatus/currentstorage");
}

Async<CCAPICurrentDirectory> currentDirectory(std::shared_ptr<CCAPIClient> client) {
    return readEndpoint<CCAPICurrentDirectory>(std::move(client), "devicestatus/currentdirectory");
}

Async<CCAPIBattery> battery(std::shared_ptr<CCAPIClient> client) {
    return readEndpoint<CCAPIBattery>(std::move(client), "devicestatus/battery");
}

Async<CCAPIBatteryList> batteryList(std::shared_ptr<CCAPIClient> client) {
    return readEndpoint<CCAPIBatteryList>(std::move(client), "devicestatus/batterylist");
}

Async<CCAPITemperature> temperature(std::shared_ptr<CCAPIClient> client) {
    return readEndpoint<CCAPITemperature>(std::move(client), "devicestatus/temperature");
}

Async<CCAPIPowerZoomStatus> powerZoomStatus(std::shared_ptr<CCAPIClient> client) {
    return readEndpoint<CCAPIPowerZoomStatus>(std::move(client), "devicestatus/powerzoomstatus");
}

} // namespace korvane
