#include "KorvaneClients/rest/AuthenticatedRESTError.h"

#include "KorvaneCore/client/KorvaneClientIdentity.h"

namespace korvane {

AuthenticatedRESTError AuthenticatedRESTError::server(int statusCode, std::string message,
                                                      std::optional<std::string> reason,
                                                      std::optional<std::string> traceID,
                                                      std::optional<HTTPResponseFacts> answer) {
    HTTPResponseFacts facts = answer.value_or(HTTPResponseFacts{});
    facts.status = statusCode;
    facts.traceID = traceID;
    AuthenticatedRESTError e(Kind::server, KorvaneClientIdentity::appendingTraceID(message, traceID),
                             std::move(facts));
    e.statusCode_ = statusCode;
    e.serverMessage_ = std::move(message);
    e.reason_ = std::move(reason);
    e.traceID_ = std::move(traceID);
    return e;
}

} // namespace korvane
