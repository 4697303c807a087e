#pragma once

#include "Concurrency/Executor.h"
#include "Concurrency/Task.h"
#include "Concurrency/TaskScope.h"
#include "KorvaneTransfer/hub/HubConditions.h"
#include "KorvaneTransfer/hub/TransferHalves.h"
#include "KorvaneTransfer/model/UploadItem.h"
#include "KorvaneTransfer/model/UploadNote.h"
#include "KorvaneTransfer/model/UploadQueueState.h"

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace korvane {

// What the hub does about the network. When it goes, the queue stops for it (unless the user
// paused), the halves that were sending pause and the files it failed go back in the queue;
// files that fail while the queue already stands still go back too; when it returns, a queue the
// network stopped resumes by itself, or rests as paused when it cannot start for want of room.
//
// The work it starts is its own: each task holds the owner alive while it runs, and `shutdown`
// cancels and awaits them. Touched only on the owner's executor.
class HubReconnection {
public:
    // The session as the hub sees it now.
    struct Session {
        UploadQueueState photo;
        UploadQueueState video;
        std::vector<UploadItem> entries; // the session's, hidden ones left out
        bool photoInSession = false;
        bool videoInSession = false;
    };
    struct Context {
        std::shared_ptr<TransferPhotoHalf> photos;
        std::shared_ptr<TransferVideoHalf> videos;
        HubConditions* conditions = nullptr;
        // The hub's wording (`TransferHubOptions::words`), for the titles of what it reports.
        UploadWording words;
    };

    // What it asks of its owner.
    class Owner {
    public:
        // The owner, held by each task; none once it is going, and then nothing starts.
        virtual std::shared_ptr<void> holder() = 0;
        // The session with its entries, as a put-back reads it once.
        virtual Session reconnectionSession() = 0;
        // The halves alone, read off the mirror as it stands (no entries).
        virtual Session reconnectionHalves() const = 0;
        // The files the connection watch saw fail, taken from it.
        virtual std::vector<std::string> takeFailedIds() = 0;
        // The owner's resume, started by the network's return.
        virtual Async<void> resumeAfterReconnect() = 0;
        // Whether a start would be refused for want of room while files wait.
        virtual bool blockedWithReady() = 0;
        // Ends the stop and pauses the halves as the user's pause does.
        virtual Async<void> restPaused() = 0;
        // Asks for the merged state to be published.
        virtual void changed() = 0;
        virtual void reportError(std::exception_ptr failure, const std::string& what) = 0;

    protected:
        ~Owner() = default;
    };
    // What a loss of the network calls for: after the user's pause only the files go back; a
    // queue already stopped stays as it is.
    enum class OnLoss { putBackOnly, nothing, stop };

    HubReconnection(Executor& executor, Context context, Owner& owner);

    // The network went; the watch says so from inside the owner's emission.
    // `cause`: the newest failure's, `network` or `server`: the stop's reason.
    void lost(const std::string& detail, UploadFailureCause cause, bool retrying);
    void failedWhileStopped(std::vector<std::string> ids);
    void back();
    Async<void> shutdown();

    static OnLoss onLoss(const HubConditions& conditions);
    // The ids among `ids` that go back: the session's failed or interrupted entries of their
    // half's current batch, in the session's order.
    static std::vector<std::string> returning(const Session& session, const std::vector<std::string>& ids);
    // The halves a loss pauses: a photo half sending for the session, a video half with files
    // open or interrupted.
    static std::pair<bool, bool> halvesToPause(const Session& session);

private:
    void start(std::function<Async<void>()> work);
    Async<void> putBack(std::vector<std::string> ids);
    Async<void> putBackEntries(std::vector<std::string> ids);
    Async<void> autoResume();

    Executor& executor_;
    Context context_;
    Owner& owner_;
    TaskScope work_;
};

} // namespace korvane
