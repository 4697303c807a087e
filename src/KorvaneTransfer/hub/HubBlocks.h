#pragma once

#include "Base/Error.h"
#include "Concurrency/Channel.h"
#include "KorvaneTransfer/errors/UploadErrorChainLink.h"
#include "KorvaneTransfer/hub/TransferHubOptions.h"
#include "KorvaneTransfer/model/UploadBlockReason.h"
#include "KorvaneTransfer/model/UploadMediaKind.h"
#include "KorvaneTransfer/model/UploadQueueState.h"
#include "KorvaneTransfer/model/UploadReviewProgress.h"
#include "KorvaneTransfer/model/UploadSource.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

// The small objects the halves' callbacks touch from their own threads. Each has one lock held
// for one short step, never across a wait and never while calling out, and never two at once.
namespace korvane {

// What the halves last reported.
class HubMirror {
public:
    struct Value {
        // Shared, never changed once here: every read of the mirror (each emission, each command)
        // would otherwise copy both queues, thousands of items each in a large batch.
        std::shared_ptr<const UploadQueueState> photoState = emptyState();
        std::shared_ptr<const UploadQueueState> videoState = emptyState();
        const UploadQueueState& photo() const { return *photoState; }
        const UploadQueueState& video() const { return *videoState; }
        std::optional<UploadReviewProgress> photoReview;
        std::optional<UploadReviewProgress> videoReview;
        std::optional<UploadStorage> storage; // from the last preflight that carried figures
        int storageAnswers = 0;
        bool duplicateCheckUnavailable = false; // stays set once a preflight said so
    };

    Value read() const {
        std::lock_guard guard(lock_);
        return value_;
    }
    template <class F> void change(F&& edit) {
        std::lock_guard guard(lock_);
        edit(value_);
    }
    // What a half reported, kept as the half shared it. The state before goes after the lock is
    // let go: freeing a large batch's list is no short step.
    void setState(bool photo, std::shared_ptr<const UploadQueueState> state) {
        {
            std::lock_guard guard(lock_);
            (photo ? value_.photoState : value_.videoState).swap(state);
        }
        state.reset();
    }

private:
    static std::shared_ptr<const UploadQueueState> emptyState() {
        return std::make_shared<const UploadQueueState>(UploadQueueState::empty());
    }

    mutable std::mutex lock_;
    Value value_;
};

// Merges a burst of change signals into one.
class HubFlag {
public:
    // Raises the flag; true when it was already raised.
    bool raise() {
        std::lock_guard guard(lock_);
        return std::exchange(raised_, true);
    }
    void lower() {
        std::lock_guard guard(lock_);
        raised_ = false;
    }

private:
    std::mutex lock_;
    bool raised_ = false;
};

// The weak way back from a callback to its owner.
template <class T> class HubLink {
public:
    std::shared_ptr<T> get() const {
        std::lock_guard guard(lock_);
        return value_.lock();
    }
    void set(const std::shared_ptr<T>& target) {
        std::lock_guard guard(lock_);
        value_ = target;
    }

private:
    mutable std::mutex lock_;
    std::weak_ptr<T> value_;
};

// The count of files the scan of an add has found, reported as review progress while open: the
// first count at once, then at most one in every `step` files, and the last as the scan closes.
// A report per file of a large folder cost its walk more than the walk itself.
class ScanProgress {
public:
    static constexpr int step = 128;

    explicit ScanProgress(std::optional<Channel<TransferEvent>> events)
        : events_(std::move(events)) {}

    void report(int completed) {
        std::lock_guard guard(lock_);
        if (!open_ || completed <= completed_) {
            return;
        }
        completed_ = completed;
        if (sent_ == 0 || completed_ - sent_ >= step) {
            send();
        }
    }
    // Late reports change nothing once closed.
    void close() {
        std::lock_guard guard(lock_);
        if (open_ && completed_ > sent_) {
            send();
        }
        open_ = false;
    }
    int completed() const {
        std::lock_guard guard(lock_);
        return completed_;
    }

private:
    void send() {
        sent_ = completed_;
        if (events_) {
            events_->send(TransferEvent::reviewProgress(
                UploadReviewProgress{UploadReviewStage::scanning, completed_, std::nullopt, std::nullopt}));
        }
    }

    mutable std::mutex lock_;
    int completed_ = 0;
    int sent_ = 0; // the count last sent
    bool open_ = true;
    std::optional<Channel<TransferEvent>> events_;
};

// The batch the user's current adds belong to: the halves' batch ids it gathers, and its label.
struct HubSession {
    std::string id;
    std::vector<std::string> batchOrder;
    std::set<std::string> batches;
    std::vector<std::string> sources;
    std::optional<std::string> label;
    std::optional<UploadSource> source;
    std::string startedAt;
    int ignoredSidecars = 0;
    bool armed = false; // the end of the batch is announced only while set
    std::optional<UploadBlockReason> announcedBlock;

    void addBatch(const std::string& batchId) {
        if (batches.insert(batchId).second) {
            batchOrder.push_back(batchId);
        }
    }
};

// The last failed server check of the photo half, and the paths it concerned.
struct HubCheckFailure {
    std::string detail;
    std::vector<std::string> paths;
};

// The photo half refused to start because its own review is blocked: the start checks storage
// once before it gives up.
class CheckRefusal : public Error, public UploadErrorChainLink {
public:
    explicit CheckRefusal(std::exception_ptr cause);
    std::string chainName() const override { return "CheckRefusal"; }
    std::string chainMessage() const override { return message(); }
    std::optional<std::string> chainCode() const override { return std::nullopt; }
    std::exception_ptr chainCause() const override { return cause_; }
    const std::exception_ptr& cause() const { return cause_; }

private:
    std::exception_ptr cause_;
};

// One half's state with its kind, as the hub walks both halves. The state is shared with the
// mirror it was read from, never copied: a large batch's queue is tens of megabytes.
struct HubHalf {
    HubHalf() = default;
    HubHalf(UploadMediaKind kind, std::shared_ptr<const UploadQueueState> shared)
        : queue(kind)
        , shared_(std::move(shared)) {}
    HubHalf(UploadMediaKind kind, UploadQueueState state)
        : HubHalf(kind, std::make_shared<const UploadQueueState>(std::move(state))) {}

    const UploadQueueState& state() const { return *shared_; }

    UploadMediaKind queue = UploadMediaKind::photo;

private:
    std::shared_ptr<const UploadQueueState> shared_ = std::make_shared<const UploadQueueState>();
};

// Both halves' states and their entries, the session's apart from the others (hidden ones left
// out).
struct HubItemLists {
    UploadQueueState photo;
    UploadQueueState video;
    std::vector<UploadItem> session;
    std::vector<UploadItem> others;
};

} // namespace korvane
