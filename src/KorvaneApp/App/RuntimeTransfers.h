#pragma once

#include "Concurrency/Async.h"
#include "Concurrency/Lifetime.h"
#include "KorvaneApp/SignIn/SignedInUser.h"

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace korvane {

class UploadRevisions;
class UploadsSource;

// What one run needs of its upload stack's model: starting and stopping it, the account it
// uploads for, the stored queue taken back at start-up, the hub's step before a sign-out, and the
// two hooks the controller and the memory cards install. The transfer model of the uploads is
// the one implementation in the application. GUI thread only.
class RuntimeTransfers {
public:
    // An upload operation failed: the error and the text to fall back on.
    using ErrorHook = std::function<void(std::exception_ptr, std::string)>;
    // The folder of the memory card to offer for upload, or none.
    using CurrentCard = std::function<std::optional<std::string>()>;

    virtual ~RuntimeTransfers() = default;

    // Starts following the hub's transfer events and notifications.
    virtual Async<void> start() = 0;
    // The hub's account from now on; none when signed out.
    virtual void setAccount(const std::optional<SignedInUser>& user) = 0;
    // Has the hub restore the stored queue and take the current account; the hub's failure
    // reaches the caller.
    virtual Async<void> restoreForAccount() = 0;
    // Has the hub take the current account; reports its own failure.
    virtual Async<void> applyAccountChange() = 0;
    // The same account read again, with what it stores now: the hub's account, and the storage
    // the uploads show; reports its own failure.
    virtual Async<void> accountRefreshed(const SignedInUser& user) = 0;
    // Resumes the uploads restored from the stored queue; reports its own failure.
    virtual Async<void> resumeRestored() = 0;
    // The hub's step before a sign-out, then the hub's queue state applied to the model, so that
    // the screens show the state after the step.
    virtual Async<void> prepareSignOut() = 0;
    // Ends the model's tasks, stops the hub and flushes the stores.
    virtual Async<void> shutdown() = 0;

    // Tells `hook` of every background failure of the uploads until `lifetime` ends.
    virtual void subscribeToErrors(Lifetime& lifetime, ErrorHook hook) = 0;
    virtual void setCurrentCard(CurrentCard hook) = 0;

    // The model as the window, its sidebar and the screens observe and command it; none for a
    // stack that has no such model (tests that only follow the run's calls).
    virtual std::shared_ptr<UploadsSource> uploads() const { return nullptr; }
    // The revisions the screens' models reload on (photos, videos, finished batches); none
    // likewise.
    virtual std::shared_ptr<const UploadRevisions> revisions() const { return nullptr; }
};

} // namespace korvane
