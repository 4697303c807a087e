#pragma once

#include "Concurrency/Executor.h"
#include "Concurrency/Task.h"
#include "Concurrency/TaskScope.h"
#include "KorvaneTransfer/history/DerivedUploadLabel.h"
#include "KorvaneTransfer/hub/HubBatches.h"
#include "KorvaneTransfer/hub/HubBlocks.h"
#include "KorvaneTransfer/hub/HubConditions.h"
#include "KorvaneTransfer/hub/HubItemFiles.h"
#include "KorvaneTransfer/hub/HubRemoval.h"
#include "KorvaneTransfer/hub/OperationChain.h"
#include "KorvaneTransfer/hub/TransferHalves.h"
#include "KorvaneTransfer/hub/TransferHubOptions.h"
#include "KorvaneTransfer/hub/UploadPreferencesSource.h"
#include "KorvaneTransfer/model/UploadNote.h"

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace korvane {

// The review of an add: it waits for its turn in the chain, joins the session or begins one with
// the add's label, scans the paths, takes out the earlier entries of the same files, has both
// halves review their files at the same time, keeps the photo half's failed check for the block,
// marks the photos sent before, and then lets the owner decide on a start. It also reviews the
// session's ready files again after a refused start or the user's "check again". It counts the
// adds waiting and under way, and the scan's progress, for the published state. The halves'
// reviews are tasks of its own; `shutdown` cancels and awaits them. Touched only on the owner's
// executor.
class HubIntakeReview {
public:
    // What the user asked of an add besides its files.
    struct Flags {
        bool rejoin = false;    // join the open session whatever its state
        bool keepLabel = false; // when joining, leave its label alone
        bool start = false;     // start after the review
    };
    struct Context {
        std::shared_ptr<TransferPhotoHalf> photos;
        std::shared_ptr<TransferVideoHalf> videos;
        std::shared_ptr<HubMirror> mirror;
        HubBatches* batches = nullptr;
        HubConditions* conditions = nullptr;
        HubItemFiles* files = nullptr;
        HubRemoval* removal = nullptr;
        OperationChain* chain = nullptr;
        std::shared_ptr<UploadPreferencesSource> preferences;
        UploadPlatform platform = UploadPlatform::linux;
        Text::Locale locale = Text::Locale::named("en_US");
        // The hub's wording (`TransferHubOptions::words`), for a check that failed without words.
        UploadWording words;
    };

    // What it asks of its owner.
    class Owner {
    public:
        // The owner, held by each half's review while it runs.
        virtual std::shared_ptr<void> holder() = 0;
        virtual HubItemLists items() = 0;
        // The entries hidden while their removal runs.
        virtual std::vector<UploadItem> hiddenItems() const = 0;
        // Takes the halves' current batches into the session.
        virtual void trackStates(const UploadQueueState& photo, const UploadQueueState& video) = 0;
        // Whether the page offers the automatic start now.
        virtual bool offersAutoStart() = 0;
        virtual void beginSession(const std::string& label, UploadSource source) = 0;
        // The owner drops its marks of entries no longer in either half.
        virtual void forgetGoneMarks() = 0;
        // The open event stream, for the scan's progress.
        virtual std::optional<Channel<TransferEvent>> eventStream() = 0;
        // Asks for the merged state to be published.
        virtual void changed() = 0;
        // The last add under way has been reviewed: the change goes out at once.
        virtual void reviewsSettled() = 0;
        // The review's progress changed.
        virtual void reviewProgressed() = 0;
        // Whether the batch will start by itself once the review ends, as far as is known before
        // it: the add or the user asked for it and nothing that holds a start back stands.
        virtual bool startsAfterReview(Flags flags) = 0;
        // The add is in: the owner's start rules after a change.
        virtual Async<void> reviewed(Flags flags) = 0;

    protected:
        ~Owner() = default;
    };

    HubIntakeReview(Executor& executor, Context context, Owner& owner);

    // An add, in its turn of the chain.
    Async<void> add(std::vector<std::string> paths, EnqueueOptions options);
    // Reviews the files again as one add of the session; `label` names the session when one
    // begins, else the label is derived (`derived`, or from `labelRoots` or the paths).
    Async<void> review(std::vector<std::string> paths, std::optional<std::vector<std::string>> labelRoots,
                       std::optional<DerivedUploadLabel> label, Flags flags,
                       std::optional<DerivedUploadLabel> derived);
    // The session's ready files (all of them, when nothing but ready and skipped ones are left)
    // reviewed again; the last failed check's files when none has a file.
    Async<void> reviewAgain(bool start);
    Async<void> shutdown();

    // An add is scanned or reviewed now.
    bool adding() const { return reviewing_ >= 1 || scanning_.has_value(); }
    // An add waits for its turn, or is under way.
    bool busy() const { return reviewing_ + waiting_ > 0 || scanning_.has_value(); }
    // The scan's count while it runs; none once the halves review.
    std::optional<UploadReviewProgress> progress() const;
    const std::set<std::string>& sentBefore() const { return sentBefore_; }

    // The label for the paths: a single folder names the add, else its files do.
    DerivedUploadLabel inputLabel(const std::vector<std::string>& paths) const;
    // Whether the photo half's answer says its duplicate check could not be made.
    static bool reportsNoDuplicateCheck(const UploadQueueState& photo);
    // The entries a review again takes: the ready ones, or all when only ready and skipped ones
    // are left.
    static std::vector<UploadItem> toReviewAgain(const std::vector<UploadItem>& session);

private:
    DerivedUploadLabel labelFor(const std::vector<std::string>& paths,
                                const std::optional<std::vector<std::string>>& labelRoots,
                                const std::optional<DerivedUploadLabel>& derived) const;
    // Takes out the earlier entries of files being added again; answers the photos among them that
    // the photo half replaces only once its review has queued their files again.
    Async<std::vector<std::string>> replaceEarlier(const std::vector<std::string>& photos,
                                                   const std::vector<std::string>& videos);
    Async<void> markSentBefore(const std::set<std::string>& knownIds);
    // The halves review the scanned files, the photos sent before are marked and the owner
    // decides on a start; answers the video half's failure.
    Async<std::exception_ptr> reviewHalves(const std::vector<std::string>& photoPaths,
                                           const std::vector<std::string>& videoPaths,
                                           const std::vector<std::string>& replacedPhotos, Flags flags);

    Executor& executor_;
    Context context_;
    Owner& owner_;
    TaskScope work_;
    int waiting_ = 0;
    int reviewing_ = 0;
    std::optional<UploadReviewProgress> scanning_;
    std::shared_ptr<ScanProgress> scan_;
    std::set<std::string> sentBefore_;
};

} // namespace korvane
