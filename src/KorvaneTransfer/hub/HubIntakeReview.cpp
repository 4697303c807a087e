#include "KorvaneTransfer/hub/HubIntakeReview.h"

#include "Concurrency/Attempt.h"
#include "Concurrency/Cleanup.h"
#include "Concurrency/OnThreads.h"
#include "Concurrency/WorkerPool.h"
#include "KorvaneHome/files/POSIX.h"
#include "KorvaneTransfer/errors/UploadStopClassifier.h"
#include "KorvaneTransfer/hub/HubIntake.h"
#include "KorvaneTransfer/inputs/UploadInputs.h"
#include "KorvaneTransfer/support/UploadPath.h"

#include <algorithm>
#include <utility>

namespace korvane {

namespace {

// Fewer paths than this are copied on the caller's thread alone.
constexpr std::size_t pathsPerThread = 8192;
constexpr std::size_t mostThreads = 8;

// A copy of a large add's paths, made in stretches side by side: one after another, the copy of
// 100,000 paths held the hand-over to the photo half for 6 ms.
std::vector<std::string> copiedInStretches(const std::vector<std::string>& paths) {
    std::vector<std::string> copy(paths.size());
    onStretches(paths.size(), stretchCount(paths.size(), pathsPerThread, mostThreads),
                [&](std::size_t, std::size_t begin, std::size_t end) {
                    std::copy(paths.begin() + std::ptrdiff_t(begin), paths.begin() + std::ptrdiff_t(end),
                              copy.begin() + std::ptrdiff_t(begin));
                });
    return copy;
}

} // namespace

HubIntakeReview::HubIntakeReview(Executor& executor, Context context, Owner& owner)
    : executor_(executor)
    , context_(std::move(context))
    , owner_(owner) {}

bool HubIntakeReview::reportsNoDuplicateCheck(const UploadQueueState& photo) {
    return photo.duplicateCheckUnavailable;
}

std::vector<UploadItem> HubIntakeReview::toReviewAgain(const std::vector<UploadItem>& session) {
    const bool allReadyOrSkipped = std::all_of(session.begin(), session.end(), [](const UploadItem& item) {
        return item.status == UploadItemStatus::ready || item.status == UploadItemStatus::skipped;
    });
    std::vector<UploadItem> candidates;
    for (const auto& item : session) {
        if (allReadyOrSkipped || item.status == UploadItemStatus::ready) {
            candidates.push_back(item);
        }
    }
    return candidates;
}

std::optional<UploadReviewProgress> HubIntakeReview::progress() const {
    if (scanning_ && scan_) {
        return UploadReviewProgress{UploadReviewStage::scanning, scan_->completed(), std::nullopt,
                                    std::nullopt};
    }
    return scanning_;
}

Async<void> HubIntakeReview::shutdown() {
    co_await work_.shutdown();
}

Async<void> HubIntakeReview::add(std::vector<std::string> paths, EnqueueOptions options) {
    const auto derived = inputLabel(options.labelRoots ? *options.labelRoots : paths);
    waiting_ += 1;
    owner_.changed();
    auto started = std::make_shared<bool>(false);
    const auto reviewed =
        co_await attempt(context_.chain->run([this, started, paths, options, derived]() -> Async<void> {
            *started = true;
            waiting_ -= 1;
            co_await review(paths, options.labelRoots, options.label,
                            Flags{options.rejoin, options.keepLabel, options.start}, derived);
        }));
    if (!*started) {
        waiting_ -= 1;
    }
    owner_.changed();
    reviewed.value();
}

DerivedUploadLabel HubIntakeReview::labelFor(const std::vector<std::string>& paths,
                                             const std::optional<std::vector<std::string>>& labelRoots,
                                             const std::optional<DerivedUploadLabel>& derived) const {
    return derived ? *derived : inputLabel(labelRoots ? *labelRoots : paths);
}

Async<void> HubIntakeReview::review(std::vector<std::string> paths,
                                    std::optional<std::vector<std::string>> labelRoots,
                                    std::optional<DerivedUploadLabel> label, Flags flags,
                                    std::optional<DerivedUploadLabel> derived) {
    auto& batches = *context_.batches;
    {
        const auto mirror = context_.mirror->read();
        owner_.trackStates(mirror.photo(), mirror.video());
        bool join = false;
        if (batches.session()) {
            join = flags.rejoin || batches.busy(mirror.photo(), mirror.video(), adding());
        }
        if (!join) {
            const bool offer = owner_.offersAutoStart();
            const auto chosen = label ? *label : labelFor(paths, labelRoots, derived);
            owner_.beginSession(chosen.label, chosen.source);
            if (offer) {
                co_await context_.preferences->update(
                    UploadPreferencesInput{std::nullopt, std::nullopt, true});
            }
        } else if (!flags.keepLabel) {
            const auto chosen = labelFor(paths, labelRoots, derived);
            batches.recordLabel(chosen.label, chosen.source);
        }
    }
    if (!batches.session()) {
        // An account change ended the session while the settings were saved: the add still
        // needs one to belong to.
        const auto chosen = label ? *label : labelFor(paths, labelRoots, derived);
        owner_.beginSession(chosen.label, chosen.source);
    }
    batches.session()->armed = true;
    reviewing_ += 1;
    scanning_ = UploadReviewProgress{UploadReviewStage::scanning, 0, std::nullopt, std::nullopt};
    auto scan = std::make_shared<ScanProgress>(owner_.eventStream());
    scan_ = scan;
    owner_.changed();
    owner_.reviewProgressed();

    auto inputs = co_await WorkerPool::shared().run([paths, scan] {
        return collectUploadInputs(paths,
                                   [scan](std::int64_t count) { scan->report(static_cast<int>(count)); });
    });
    scan->close();
    scanning_.reset();
    scan_.reset();

    // The walk's lists are handed over whole; what the handed lists leave out goes with them.
    auto handedInputs = HubIntake::hand(std::move(inputs));
    const auto photoPaths = std::move(handedInputs.photoPaths);
    const auto videoPaths = std::move(handedInputs.videoPaths);
    if (batches.session()) {
        batches.session()->ignoredSidecars += handedInputs.ignoredSidecars;
    }
    const auto replacedPhotos = co_await replaceEarlier(photoPaths, videoPaths);

    // A review that the batch's start will follow has the photo half set up its connection while
    // the service is asked about the files: over a link with delay that is a dozen round trips
    // less in front of the first photo sent. What the start did not take up is let go once the
    // add is in, however the review ended.
    const bool ahead = !photoPaths.empty() && owner_.startsAfterReview(flags);
    if (ahead) {
        (void)co_await attempt(context_.photos->connectAhead());
    }
    const auto videoFailure =
        co_await withCleanup([&] { return reviewHalves(photoPaths, videoPaths, replacedPhotos, flags); },
                             [ahead, photos = context_.photos]() -> Async<void> {
                                 if (ahead) {
                                     (void)co_await attempt(photos->releaseAhead());
                                 }
                             });
    if (videoFailure) {
        std::rethrow_exception(videoFailure);
    }
}

Async<std::exception_ptr> HubIntakeReview::reviewHalves(const std::vector<std::string>& photoPaths,
                                                        const std::vector<std::string>& videoPaths,
                                                        const std::vector<std::string>& replacedPhotos,
                                                        Flags flags) {
    auto& batches = *context_.batches;
    std::set<std::string> knownIds;
    for (const auto& item : context_.mirror->read().photo().items) {
        knownIds.insert(item.id);
    }

    // The half's state reaches the mirror by its own publishing; of the state it answers, the
    // review reads only whether duplicate checking was unavailable. A task gives each of its
    // waiters a copy of its value, and a large batch's state was copied whole for that one fact.
    Task<bool> photoTask;
    Task<void> videoTask;
    // A batch the photo half begins for the add is named by the session: its items then read as
    // the merged state shows them, and the merged state holds the half's items themselves, where
    // it held a copy of each (a third of what a reviewed folder of 100,000 photos took).
    std::optional<std::string> photoBatchId;
    if (const auto& session = batches.session(); session && !session->batches.contains(session->id)) {
        photoBatchId = session->id;
    }
    if (!photoPaths.empty()) {
        photoTask = work_.spawn(
            executor_,
            [owner = owner_.holder(), photos = context_.photos, photoPaths = copiedInStretches(photoPaths),
             replacedPhotos = std::vector<std::string>(replacedPhotos),
             photoBatchId = std::move(photoBatchId)]() mutable -> Async<bool> {
                // This copy goes to the half, which lets go of it once its scan has listed the
                // files (the constant list captured as it is would be copied again here).
                const auto prepared = co_await photos->prepare(
                    std::move(photoPaths), std::move(replacedPhotos), std::move(photoBatchId));
                co_return reportsNoDuplicateCheck(prepared);
            });
    }
    if (!videoPaths.empty()) {
        videoTask =
            work_.spawn(executor_,
                        [owner = owner_.holder(), videos = context_.videos,
                         paths = videoPaths]() -> Async<void> { co_await videos->prepare(paths, {}); });
    }
    bool noDuplicateCheck = false;
    std::exception_ptr photoFailure;
    std::exception_ptr videoFailure;
    if (photoTask) {
        auto prepared = co_await attempt(photoTask);
        photoFailure = prepared.error();
        if (prepared.ok()) {
            noDuplicateCheck = prepared.value();
        }
    }
    if (videoTask) {
        videoFailure = (co_await attempt(videoTask)).error();
    }
    if (!photoPaths.empty()) {
        if (photoFailure) {
            context_.conditions->checkFailed =
                HubCheckFailure{firstChainMessage(photoFailure, context_.words), photoPaths};
        } else {
            context_.conditions->checkFailed.reset();
            if (noDuplicateCheck) {
                context_.mirror->change(
                    [](HubMirror::Value& value) { value.duplicateCheckUnavailable = true; });
            }
        }
        co_await markSentBefore(knownIds);
        if (!replacedPhotos.empty()) {
            owner_.forgetGoneMarks();
        }
    }
    // The halves' new batches join the session while the add still counts.
    {
        const auto mirror = context_.mirror->read();
        owner_.trackStates(mirror.photo(), mirror.video());
    }
    reviewing_ -= 1;
    // The end of the review is what lets the user start the batch; held for the rest of the
    // emission interval, a start asked for as soon as the review ends would be refused.
    if (busy()) {
        owner_.changed();
    } else {
        owner_.reviewsSettled();
    }
    owner_.reviewProgressed();
    co_await owner_.reviewed(flags);
    co_return videoFailure;
}

Async<void> HubIntakeReview::reviewAgain(bool start) {
    auto& conditions = *context_.conditions;
    const auto candidates = toReviewAgain(owner_.items().session);
    const auto local = co_await context_.files->localPaths(candidates);
    std::vector<std::string> paths;
    for (const auto& item : candidates) {
        auto found = local.find(item.id);
        if (found != local.end() && !found->second.empty()) {
            paths.push_back(found->second);
        }
    }
    if (paths.empty() && conditions.checkFailed) {
        paths = conditions.checkFailed->paths;
    }
    context_.mirror->change([](HubMirror::Value& value) { value.duplicateCheckUnavailable = false; });
    if (paths.empty()) {
        conditions.checkFailed.reset();
        owner_.changed();
        co_return;
    }
    co_await context_.removal->remove(candidates, {});
    std::vector<std::string> distinct;
    std::set<std::string> seen;
    for (auto& path : paths) {
        if (seen.insert(path).second) {
            distinct.push_back(path);
        }
    }
    co_await review(distinct, std::nullopt, std::nullopt, Flags{true, true, start}, std::nullopt);
}

DerivedUploadLabel HubIntakeReview::inputLabel(const std::vector<std::string>& paths) const {
    bool singleIsFolder = false;
    if (paths.size() == 1) {
        try {
            const auto status = POSIX::fileStatus(
                standardizePath(paths.front(), POSIX::currentDirectory().value_or("/")), false);
            singleIsFolder = status.isDirectory && !status.isSymbolicLink;
        } catch (...) {
            // A path that cannot be looked at is labelled as a file; sending it reports the fault.
            singleIsFolder = false;
        }
    }
    return DerivedUploadLabel::derive(paths, context_.platform, singleIsFolder, "C:", context_.locale);
}

Async<std::vector<std::string>> HubIntakeReview::replaceEarlier(const std::vector<std::string>& photos,
                                                                const std::vector<std::string>& videos) {
    if (photos.empty() && videos.empty()) {
        co_return std::vector<std::string>{};
    }
    const auto lists = owner_.items();
    const auto candidates = HubIntake::replaceable(lists.session, lists.others, owner_.hiddenItems());
    if (candidates.empty()) {
        co_return std::vector<std::string>{};
    }
    // Made only when there are entries to replace: the sets of a large add's paths are large.
    const std::set<std::string> photoPaths(photos.begin(), photos.end());
    std::set<std::string> paths = photoPaths;
    paths.insert(videos.begin(), videos.end());
    const auto local = co_await context_.files->localPaths(candidates);
    auto replacement = HubIntake::replacement(candidates, local, paths, photoPaths);
    if (!replacement.removed.empty()) {
        co_await context_.removal->remove(std::move(replacement.removed), {});
    }
    co_return replacement.handedPhotos;
}

Async<void> HubIntakeReview::markSentBefore(const std::set<std::string>& knownIds) {
    // An add seldom skips a file as queued already: the lists of every entry, a copy of each, are
    // made only when one of the halves' entries is such a skip.
    {
        const auto mirror = context_.mirror->read();
        const auto fresh = [&](const UploadItem& item) { return HubIntake::isFreshSkip(item, knownIds); };
        const UploadItems& photos = mirror.photo().items;
        const UploadItems& videos = mirror.video().items;
        if (std::none_of(photos.begin(), photos.end(), fresh) &&
            std::none_of(videos.begin(), videos.end(), fresh)) {
            co_return;
        }
    }
    const auto lists = owner_.items();
    const auto fresh = HubIntake::freshSkips(lists.session, knownIds);
    if (fresh.empty()) {
        co_return;
    }
    const auto confirmed = HubIntake::confirmedPhotos(lists.others, owner_.hiddenItems());
    auto all = fresh;
    all.insert(all.end(), confirmed.begin(), confirmed.end());
    const auto local = co_await context_.files->localPaths(all);
    for (auto& id : HubIntake::sentBefore(fresh, confirmed, local)) {
        sentBefore_.insert(std::move(id));
    }
}

} // namespace korvane
