#pragma once

#include "Base/Error.h"
#include "Concurrency/Async.h"

#include <string>

namespace korvane {

// How a new access token is obtained when the service refuses the old one.
class KorvaneAuthRecovery {
public:
    virtual ~KorvaneAuthRecovery() = default;
    // A fresh access token; may be called by many requests at once.
    virtual Async<std::string> refresh() = 0;
    // A token to send again a request the service refused with `refusedToken`. A request sent
    // before a refresh may come back refused after it: when the current token is no longer the
    // one refused, that request is sent again with it instead of renewing a good pair once more.
    // Without a current pair of its own to look at, a recovery refreshes.
    virtual Async<std::string> tokenAfterRefusal(std::string refusedToken) {
        (void)refusedToken;
        return refresh();
    }
    // The session is over. Never fails.
    virtual Async<void> ended() = 0;
};

// The recovery before the application has installed its own: every refresh fails.
class NoRecovery final : public KorvaneAuthRecovery {
public:
    class NotConfigured : public Error {
    public:
        NotConfigured()
            : Error("No token recovery is configured.") {}
    };

    Async<std::string> refresh() override;
    Async<void> ended() override;
};

} // namespace korvane
