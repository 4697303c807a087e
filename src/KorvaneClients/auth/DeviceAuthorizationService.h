#pragma once

#include "Concurrency/Async.h"
#include "KorvaneClients/rest/AuthenticatedRESTClient.h"
#include "KorvaneCore/auth/DeviceAuthorizationSession.h"

#include <string>

namespace korvane {

// The approving side of device sign-in: a signed-in client reads a device's session and approves
// or denies it, through the authenticated REST client. Holds no state of its own.
class DeviceAuthorizationService {
public:
    explicit DeviceAuthorizationService(
        const AuthenticatedRESTClient& client = AuthenticatedRESTClient::shared())
        : client_(client) {}

    static DeviceAuthorizationService& shared();

    Async<DeviceAuthorizationSession> fetchSession(std::string sessionId) const;
    Async<DeviceAuthorizationDecisionResult> decide(std::string sessionId,
                                                    DeviceAuthorizationDecision decision) const;

    // The session's path; throws AuthenticatedRESTError invalidURL for an identifier that is empty
    // or holds anything but letters, marks, digits, "-" and "_" (it is inserted without encoding).
    static std::string sessionPath(std::string_view sessionId);

private:
    const AuthenticatedRESTClient& client_;
};

} // namespace korvane
