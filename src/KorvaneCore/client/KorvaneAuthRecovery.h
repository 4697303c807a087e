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
