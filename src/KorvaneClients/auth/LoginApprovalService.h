#pragma once

#include "Concurrency/Async.h"
#include "KorvaneClients/rest/AuthenticatedRESTClient.h"
#include "KorvaneCore/auth/LoginApprovalRequest.h"

#include <string>

namespace korvane {

// Lists the login approvals pending for the signed-in account, reads one and sends the user's
// decision, through the authenticated REST client. Holds no state of its own.
class LoginApprovalService {
public:
    explicit LoginApprovalService(const AuthenticatedRESTClient& client = AuthenticatedRESTClient::shared())
        : client_(client) {}

    static LoginApprovalService& shared();

    Async<PendingLoginApprovals> pendingApprovals() const;
    Async<LoginApprovalRequest> approvalRequest(std::string approvalID) const;
    Async<LoginApprovalDecisionResult> decide(std::string approvalID, LoginApprovalDecision decision) const;

    // One request's path; throws AuthenticatedRESTError invalidURL for an identifier that is empty
    // or holds anything but letters, marks, digits, "-" and "_" (it is inserted without encoding).
    static std::string approvalPath(std::string_view approvalID);

private:
    const AuthenticatedRESTClient& client_;
};

} // namespace korvane
