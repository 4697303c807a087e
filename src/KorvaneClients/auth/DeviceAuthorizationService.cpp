#include "KorvaneClients/auth/DeviceAuthorizationService.h"

#include "KorvaneCore/json/IdentifierText.h"

namespace korvane {

DeviceAuthorizationService& DeviceAuthorizationService::shared() {
    static DeviceAuthorizationService service;
    return service;
}

std::string DeviceAuthorizationService::sessionPath(std::string_view sessionId) {
    if (!IdentifierText::isSafeIdentifier(sessionId)) {
        throw AuthenticatedRESTError::invalidURL();
    }
    return "/api/v1/auth/device/sessions/" + std::string(sessionId);
}

Async<DeviceAuthorizationSession> DeviceAuthorizationService::fetchSession(std::string sessionId) const {
    std::string path = sessionPath(sessionId);
    co_return co_await client_.get<DeviceAuthorizationSession>(std::move(path));
}

Async<DeviceAuthorizationDecisionResult>
DeviceAuthorizationService::decide(std::string sessionId, DeviceAuthorizationDecision decision) const {
    std::string path = sessionPath(sessionId);
    co_return co_await client_.send<DeviceAuthorizationDecisionResult>(
        std::move(path), RESTMethod::patch, DeviceAuthorizationDecisionBody{decision});
}

} // namespace korvane
