#pragma once

#include "Concurrency/Event.h"
#include "Concurrency/Lifetime.h"
#include "Concurrency/Task.h"
#include "Concurrency/TaskScope.h"
#include "KorvaneApp/Runtime/ErrorDescriber.h"
#include "KorvaneApp/Runtime/UploadRevisions.h"
#include "KorvaneApp/Uploads/HubAccountBox.h"
#include "KorvaneApp/Uploads/MemoryCards.h"
#include "KorvaneApp/Uploads/UploadsSource.h"
#include "KorvaneUploadText/UploadNotifications.h"
#include "Observation/Observable.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QUrl;
template <typename T> class QList;

namespace korvane {

class FailureRelay;
class KorvaneLogger;
struct SignedInUser;
class UnconfirmedPhotosStore;
class UploadHub;
class UploadLabelsStore;
class UploadPreferencesSource;
struct TransferHubOptions;

// The application's one observable view of the upload engine and the one door for its commands.
// It mirrors the hub's event stream into `state` and `review`, raises the photo and video
// revisions when more files of that kind have uploaded and the batch revision when a batch has
// finished, forwards every command to the hub and
// publishes the hub's state right after it, holds the account the hub reads, reports failures
// no caller can receive, and stops the engine in order at quit. GUI thread only.
class TransfersModel final : public UploadsSource,
                             public UploadRevisions,
                             public std::enable_shared_from_this<TransfersModel> {
public:
    // What the model gives its open panels, each holding the model weakly: its add (which may
    // throw: more than 5,000 paths, a failed review), where the failures no caller receives go,
    // and the folder of the memory card the user most likely uploads from.
    struct PanelHooks {
        std::function<Async<void>(std::vector<std::string>)> add;
        std::function<void(std::exception_ptr, std::string)> reportBackgroundFailure;
        std::function<std::optional<std::string>()> currentCard;
    };
    // The open panels are widgets, which the model does without: the application makes them
    // over the model's hooks.
    using MakePanels = std::function<std::shared_ptr<UploadsChooser>(PanelHooks)>;

    // What the model is built over; the runtime makes these next to it.
    struct Engine {
        std::shared_ptr<UploadHub> hub;
        // The halves' own steps at quit: the video queue puts its queue on disk, the photo
        // manager stops its transfers. Either may be empty.
        std::function<Async<void>()> closeVideos;
        std::function<Async<void>()> closePhotos;
        std::shared_ptr<UploadLabelsStore> labels;
        std::shared_ptr<UnconfirmedPhotosStore> unconfirmed;
        // The upload settings the first state shows.
        std::shared_ptr<UploadPreferencesSource> preferences;
        std::shared_ptr<HubAccountBox> account;
        std::shared_ptr<const KorvaneLogger> logger;
        // describeError when not given.
        ErrorDescriber describe;
        // The open panels; without them nothing is ever chosen.
        MakePanels makePanels;
    };

    static std::shared_ptr<TransfersModel> make(Engine engine);
    ~TransfersModel() override;
    TransfersModel(const TransfersModel&) = delete;
    TransfersModel& operator=(const TransfersModel&) = delete;

    // Observed reads.
    const UploadQueueState& state() const override { return state_.get(); }
    bool adding() const override { return addsInFlight_ > 0; }
    const std::optional<UploadReviewProgress>& review() const override { return review_.get(); }
    std::uint64_t photoRevision() const override { return photoRevision_.get(); }
    std::uint64_t videoRevision() const override { return videoRevision_.get(); }
    std::uint64_t batchRevision() const override { return batchRevision_.get(); }
    // What the model's assembly hands over for as long as the model lives (its subscriptions to
    // the model's own events); it ends first, while the model is still whole.
    Lifetime& lifetime() { return lifetime_; }

    // Told of every notification of the hub, with its state.
    Event<UploadNotificationEvent, const UploadQueueState&> onNotify;
    // Every background failure, after it was logged.
    Event<std::exception_ptr, const std::string&> onError;
    // The folder of the memory card the user most likely uploads from.
    std::function<std::optional<std::string>()> currentCard;

    // Lifecycle and account.
    Async<void> start();
    void setAccount(const std::optional<SignedInUser>& user);
    // Fails with the account's failure, publishing nothing.
    Async<void> restore();
    Async<void> resumeRestored();
    Async<void> applyAccount();
    // The signed-in account read again (after a batch, what it stores has grown): the hub's
    // account from now on, and its storage what the uploads show. Reports its own failure.
    Async<void> accountRefreshed(const SignedInUser& user);
    Async<void> signedOut();
    Async<void> shutdown();
    void reportBackgroundFailure(std::exception_ptr error, const std::string& text);
    void applyState(UploadQueueState state);

    // Commands.
    Async<void> add(std::vector<std::string> paths) override;
    Async<bool> chooseFiles() override;
    Async<bool> chooseFolders() override;
    Async<void> startUpload() override;
    Async<void> pause() override;
    Async<void> resume() override;
    Async<void> pauseNow() override;
    Async<void> discard(std::optional<UploadMediaKind> kind) override;
    Async<void> checkAgain() override;
    Async<void> retryFailed() override;
    Async<void> retry(std::string id) override;
    Async<void> cancel(std::string id) override;
    Async<void> remove(std::string id) override;
    Async<void> reveal(std::string id) override;
    Async<void> uploadAgain(std::vector<std::string> ids) override;
    Async<std::vector<UploadItem>> earlierItems(std::string groupId) override;
    Async<int> forgetEarlier(std::string groupId) override;
    Async<int> forgetAllEarlier() override;
    Async<void> setConcurrency(int concurrency) override;
    Async<void> setAutoStart(bool on) override;
    Async<void> markAutoStartOffered() override;
    Async<std::optional<std::string>> localPath(std::string id);
    // Adds in a task of its own, for callers that cannot wait: a refusal becomes a background
    // failure ("Couldn’t add these files").
    void addInBackground(std::vector<std::string> paths);
    // The upload hook of the files arriving from other programs: their local files, added in the
    // background while the model exists.
    static std::function<void(QList<QUrl>)> incomingUpload(std::weak_ptr<TransfersModel> model);

    // What the model gives the hub: the account it reads, where its failures go, and how it
    // shows a file in its folder. `isOnline` is the computer's connectivity.
    static void fillHubOptions(TransferHubOptions& options, std::shared_ptr<HubAccountBox> account,
                               std::shared_ptr<FailureRelay> relay, std::function<bool()> isOnline);
    // What the memory cards give `currentCard`: the folder of the last card listed (the one plugged
    // in most recently), while the cards exist.
    static std::function<std::optional<std::string>()> lastCard(std::weak_ptr<const MemoryCards> cards);
    // A relay handler that reaches the model while it exists.
    static std::function<void(std::exception_ptr, std::string)>
    failureHandler(const std::weak_ptr<TransfersModel>& model);

private:
    explicit TransfersModel(Engine engine);
    Async<void> publishHubState();
    void applyReview(std::optional<UploadReviewProgress> review);

    Engine engine_;
    static std::shared_ptr<UploadsChooser> makePanels(const std::weak_ptr<TransfersModel>& model,
                                                      const Engine& engine);

    std::shared_ptr<UploadsChooser> panels_;
    Observable<UploadQueueState> state_;
    Observable<std::optional<UploadReviewProgress>> review_;
    Observable<std::uint64_t> photoRevision_{0};
    Observable<std::uint64_t> videoRevision_{0};
    Observable<std::uint64_t> batchRevision_{0};
    std::size_t addsInFlight_ = 0;
    std::size_t photoSuccesses_ = 0;
    std::size_t videoSuccesses_ = 0;
    Task<void> events_;
    Task<void> notices_;
    bool shutDown_ = false;
    // What the model started on the GUI thread; its shutdown ends with it.
    TaskScope work_;
    Lifetime lifetime_;
};

} // namespace korvane
