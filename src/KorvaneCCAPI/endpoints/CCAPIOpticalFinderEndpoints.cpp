#include "KorvaneCCAPI/endpoints/CCAPIOpticalFinderEndpoints.h"

#include "KorvaneCCAPI/endpoints/CCAPIEndpointPath.h"
#include "KorvaneCCAPI/models/CCAPISettingPut.h"

#include <utility>

namespace korvane {
namespace {

std::string finderSuffix(const char* name) {
    return std::string("shooting/opticalfinder/") + name;
}

} // namespace

Async<CCAPISettingValue<std::string>> afAreaSelectionMode(std::shared_ptr<CCAPIClient> client) {
    return readEndpoint<CCAPISettingValue<std::string>>(std::move(client),
                                                        finderSuffix("afareaselectionmode"));
}

Async<void> setAFAreaSelectionMode(std::shared_ptr<CCAPIClient> client, std::string value) {
    return commandEndpoint(std::move(client), CCAPIHTTPMethod::put, finderSuffix("afareaselectionmode"),
                           CCAPISettingPut<std::string>{std::move(value)}.encodeJSON());
}

Async<CCAPISettingValue<std::string>> afAreaSelection(std::shared_ptr<CCAPIClient> client) {
    return readEndpoint<CCAPISettingValue<std::string>>(std::move(client), finderSuffix("afareaselection"));
}

Async<void> setAFAreaSelection(std::shared_ptr<CCAPIClient> client, std::string value) {
    return commandEndpoint(std::move(client), CCAPIHTTPMethod::put, finderSuffix("afareaselection"),
                           CCAPISettingPut<std::string>{std::move(value)}.encodeJSON());
}

Async<CCAPIAFFrameInformation> afFrameInformation(std::shared_ptr<CCAPIClient> client) {
    return readEndpoint<CCAPIAFFrameInformation>(std::move(client), finderSuffix("afframeinformation"));
}

Async<CCAPIAFAreaInformation> afAreaInformation(std::shared_ptr<CCAPIClient> client) {
    return readEndpoint<CCAPIAFAreaInformation>(std::move(client), finderSuffix("afareainformation"));
}

} // namespace korvane
