#pragma once

#include "Concurrency/Async.h"
#include "Concurrency/Executor.h"
#include "Concurrency/SingleFlight.h"
#include "KorvaneCore/client/KorvaneAuthRecovery.h"
#include "KorvaneHome/credentials/StoredCredentials.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace korvane {

class AuthAPIService;
class KorvaneLogger;
class SharedCredentialsSession;

// The client configuration's token recovery over the pair shared with the command-line tool.
// Asked for a new access token, it first adopts a pair another program saved meanwhile;
// otherwise one refresh runs for every caller that needs a token at that time, and the new pair
// is saved in the shared file. It never clears the file nor signs anybody out: a refused refresh
// fails with `unauthorized`, and ending the session is left to `ended()` and the sign-in service.
class SharedCredentialsRecovery final : public KorvaneAuthRecovery {
public:
    // `logger` is the application's logger; the recovery writes through its "auth" child.
    // The refresh runs in a task of its own on `executor` (the shared thread pool when absent).
    SharedCredentialsRecovery(std::shared_ptr<SharedCredentialsSession> session,
                              std::shared_ptr<const AuthAPIService> api, const KorvaneLogger& logger,
                              Executor* executor = nullptr);

    Async<std::string> refresh() override;
    Async<std::string> tokenAfterRefusal(std::string refusedToken) override;
    Async<void> ended() override;

    // The session-ended callback: callable from any thread; the application's only schedules
    // GUI-thread work.
    void setEnded(std::function<void()> ended);

private:
    static Async<std::string> refreshBody(std::shared_ptr<SharedCredentialsSession> session,
                                          std::shared_ptr<const AuthAPIService> api,
                                          std::shared_ptr<KorvaneLogger> logger,
                                          std::optional<StoredCredentials> pair);

    std::shared_ptr<SharedCredentialsSession> session_;
    std::shared_ptr<const AuthAPIService> api_;
    std::shared_ptr<KorvaneLogger> logger_;
    SingleFlight<std::string> inFlight_;

    std::mutex lock_;
    std::function<void()> ended_;
};

} // namespace korvane
