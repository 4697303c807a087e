#include "KorvaneClients/auth/LoginApprovalService.h"

#include "KorvaneCore/json/IdentifierText.h"

namespace korvane {

LoginApprovalService& LoginApprovalService::shared() {
    static LoginApprovalService service;
    return service;
}

std::string LoginApprovalService::approvalPath(std::string_view approvalID) {
    if (!IdentifierText::isSafeIdentifier(approvalID)) {
        throw AuthenticatedRESTError::invalidURL();
    }
    return "/api/v1/auth/login/approval/" + std::string(approvalID);
}

Async<PendingLoginApprovals> LoginApprovalService::pendingApprovals() const {
    co_return co_await client_.get<PendingLoginApprovals>("/api/v1/auth/login/approvals/pending");
}

Async<LoginApprovalRequest> LoginApprovalService::approvalRequest(std::string approvalID) const {
    std::string path = approvalPath(approvalID);
    co_return co_await client_.get<LoginApprovalRequest>(std::move(path));
}

Async<LoginApprovalDecisionResult> LoginApprovalService::decide(std::string approvalID,
                                                                LoginApprovalDecision decision) const {
    std::string path = approvalPath(approvalID);
    co_return co_await client_.send<LoginApprovalDecisionResult>(std::move(path), RESTMethod::patch,
                                                                 LoginApprovalDecisionBody{decision});
}

} // namespace korvane
