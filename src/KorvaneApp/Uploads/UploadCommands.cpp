/*
 * Turns page actions, row commands and attention groups into calls on the uploads source or on the
 * shell's hooks. The source calls behind perform, retry and uploadAgain run inside guarded, which
 * turns an exception into a shell report and a false result. Bulk work goes through retryBody and
 * uploadAgainChunks, which decide how many source calls the ids need. Where a prompt exists,
 * confirm_ is awaited before the source is touched, and outcomes travel back to the page as
 * events. These coroutines read members after suspending, so the object must outlive them, which
 * run ensures by holding a shared pointer.
 */
#include "KorvaneApp/Uploads/UploadCommands.h"

#include "Concurrency/CancellationError.h"
#include "KorvaneApp/Uploads/UploadsSource.h"
#include "KorvaneTransfer/status/UploadStatePredicates.h"
#include "KorvaneUploadText/UploadNotifications.h"
#include "KorvaneUploadText/UploadPresenterPredicates.h"
#include "KorvaneUploadText/UploadText.h"

#include <QUrl>
#include <set>

namespace korvane {

namespace {

using UploadPresenter::ActionID;
using UploadPresenter::Commands::RowCommand;

// Ids reach the source in steps of at most this many, one after the other.
constexpr std::size_t idChunk = 5000;

constexpr const char* autoStartNotice = "Korvane will start uploads after checking. Change this in Settings.";

// The ids of the state's items that failed or were interrupted, in queue order.
std::vector<std::string> failedIds(const UploadQueueState& state) {
    // Interrupted counts as failed here because retryBody compares this list with the ids it was
    // asked to retry.
    std::vector<std::string> ids;
    for (const auto& item : state.items) {
        if (item.status == UploadItemStatus::failed || item.status == UploadItemStatus::interrupted) {
            ids.push_back(item.id);
        }
    }
    return ids;
}

// What the page's "upload again" sends: every file with an error cause, and once the queue has
// finished also the photos that uploaded but were never confirmed.
std::vector<std::string> itemsToSendAgain(const UploadQueueState& state) {
    const bool completed = state.phase == UploadPhase::completed;
    std::vector<std::string> ids;
    for (const auto& item : state.items) {
        if (itemNeedsAttention(item, completed)) {
            ids.push_back(item.id);
        }
    }
    return ids;
}

} // namespace

// The shell's hooks may be empty and are tested before use, but confirm is called without a test,
// so it must hold a function.
UploadCommands::UploadCommands(std::shared_ptr<UploadsSource> source, UploadShell shell,
                               std::function<Async<bool>(Prompt)> confirm)
    : source_(std::move(source))
    , shell_(std::move(shell))
    , confirm_(std::move(confirm)) {}

// The body is taken by value so that its closure stays in this coroutine's frame until the await
// ends. Some bodies are coroutine lambdas, which read their captures from that closure after
// suspending; a reference to a temporary would leave them dangling.
Async<bool> UploadCommands::guarded(std::string title, std::function<Async<void>()> body) {
    std::exception_ptr failure;
    try {
        co_await body();
        co_return true;
    } catch (...) {
        failure = std::current_exception();
    }
    // A cancellation also returns false but is not reported, so callers can't tell the two endings
    // apart and must only rely on true meaning that the body finished.
    if (!isCancellation(failure) && shell_.report) {
        shell_.report(failure, title);
    }
    co_return false;
}

void UploadCommands::open(const std::string& url) {
    // Only a link that reads as one leaves the application.
    const QUrl parsed(QString::fromStdString(url), QUrl::StrictMode);
    // Strict parsing refuses malformed text, and the scheme test refuses what still parses as a
    // relative reference: a bare path such as photos/guide is valid but has no scheme. What goes
    // to the shell is the text as given, not the parsed form.
    if (!parsed.isValid() || parsed.scheme().isEmpty()) {
        return;
    }
    if (shell_.openURL) {
        shell_.openURL(url);
    }
}

Async<void> UploadCommands::perform(ActionID action) {
    const std::string title = UploadPresenter::failureTitle(action).value_or("");
    // The bodies below capture this shared pointer rather than the commands, so the source stays
    // alive for as long as a body runs.
    auto source = source_;
    switch (action) {
    case ActionID::addFiles:
        // Whether anything was chosen is dropped on purpose: a closed panel is no failure, and
        // only an exception reaches the report.
        co_await guarded(title, [source]() -> Async<void> { (void)co_await source->chooseFiles(); });
        co_return;
    case ActionID::addFolder:
        co_await guarded(title, [source]() -> Async<void> { (void)co_await source->chooseFolders(); });
        co_return;
    case ActionID::start:
        co_await guarded(title, [source] { return source->startUpload(); });
        co_return;
    case ActionID::discard:
        co_await guarded(title, [source] { return source->discard(std::nullopt); });
        co_return;
    case ActionID::viewLibrary:
        if (shell_.showLibrary) {
            shell_.showLibrary();
        }
        co_return;
    case ActionID::manageStorage:
        co_await openStorage();
        co_return;
    case ActionID::checkAgain:
        co_await guarded(title, [source] { return source->checkAgain(); });
        co_return;
    case ActionID::uploadPhotosOnly:
        co_await uploadPhotosOnly();
        co_return;
    case ActionID::pause:
        co_await guarded(title, [source] { return source->pause(); });
        co_return;
    case ActionID::resume:
    case ActionID::tryAgain:
        co_await guarded(title, [source] { return source->resume(); });
        co_return;
    case ActionID::pauseNow:
        co_await pauseNow();
        co_return;
    case ActionID::retryFailed:
        co_await guarded(title, [source] { return source->retryFailed(); });
        co_return;
    case ActionID::uploadAgain:
        // The ids are gathered from the state at the moment of the action, so files that fail
        // while the chunks are being sent are not added to this run.
        co_await uploadAgain(itemsToSendAgain(source_->state()), title);
        co_return;
    case ActionID::getHelp:
        open(UploadPresenter::Commands::webURL(shell_.webHost ? shell_.webHost() : std::nullopt,
                                               UploadPresenter::Commands::guidePath));
        co_return;
    case ActionID::managePasswords:
        open(UploadPresenter::Commands::userWebURL(shell_.webHost ? shell_.webHost() : std::nullopt,
                                                   shell_.slug ? shell_.slug() : std::nullopt,
                                                   UploadPresenter::Commands::credentialsPath));
        onCredentialsVisited();
        co_return;
    case ActionID::autoStart:
        // The notice promises automatic starts, so it is raised only after the source has accepted
        // the setting.
        if (co_await guarded(title, [source] { return source->setAutoStart(true); })) {
            onNotice(autoStartNotice);
        }
        co_return;
    case ActionID::resendEmail:
        if (shell_.resendEmail) {
            onNotice(co_await shell_.resendEmail());
        }
        co_return;
    case ActionID::checkEmail:
        if (shell_.checkEmail) {
            onNotice(co_await shell_.checkEmail());
        }
        co_return;
    case ActionID::backUpCard: {
        auto backUp = shell_.backUpCard;
        if (backUp) {
            co_await guarded(title, [backUp] { return backUp(); });
        }
        co_return;
    }
    }
}

Async<void> UploadCommands::perform(RowCommand command, UploadItem item) {
    const std::string title = UploadPresenter::Commands::rowFailureTitle(command, item.name).value_or("");
    auto source = source_;
    const std::string id = item.id;
    switch (command) {
    case RowCommand::retry:
        co_await guarded(title, [source, id] { return source->retry(id); });
        co_return;
    case RowCommand::uploadAgain:
        co_await uploadAgain({id}, title);
        co_return;
    case RowCommand::cancel:
        // Without a prompt the cancel goes ahead unasked; with one, only a yes gets past this
        // test. The id was copied before the wait, so the command still names the same file if the
        // queue changes while the question is open.
        if (auto prompt = UploadPresenter::Commands::cancelVideoPrompt(item);
            prompt && !co_await confirm_(*prompt)) {
            co_return;
        }
        co_await guarded(title, [source, id] { return source->cancel(id); });
        co_return;
    case RowCommand::reveal:
        co_await guarded(title, [source, id] { return source->reveal(id); });
        co_return;
    case RowCommand::open:
        if (auto url =
                UploadPresenter::Commands::itemWebURL(item, shell_.webHost ? shell_.webHost() : std::nullopt,
                                                      shell_.slug ? shell_.slug() : std::nullopt)) {
            open(*url);
        }
        co_return;
    case RowCommand::copyError:
        // A missing copy hook and one that returns false are treated alike. There is no exception
        // to pass on, so the report gets a null pointer and the title alone tells what went wrong.
        // An item without an error copies an empty text.
        if ((!shell_.copy || !shell_.copy(item.error.value_or(""))) && shell_.report) {
            shell_.report(nullptr, title);
        }
        co_return;
    case RowCommand::remove:
        if (auto prompt = UploadPresenter::Commands::removePrompt(item);
            prompt && !co_await confirm_(*prompt)) {
            co_return;
        }
        co_await guarded(title, [source, id] { return source->remove(id); });
        co_return;
    }
}

// The group arrives by value, so its ids stay as the user saw them even if the attention groups
// are rebuilt while the command runs.
Async<void> UploadCommands::performAction(UploadPresenter::AttentionGroup group) {
    if (!group.action) {
        co_return;
    }
    switch (group.action->id) {
    case UploadPresenter::AttentionActionID::retry:
        co_await retry(group.ids, "Couldn’t retry these files");
        co_return;
    case UploadPresenter::AttentionActionID::uploadAgain:
        co_await uploadAgain(group.ids, "Couldn’t upload these files again");
        co_return;
    case UploadPresenter::AttentionActionID::manageStorage:
        co_await openStorage();
        co_return;
    }
}

Async<void> UploadCommands::forgetEarlier(std::string id, std::string label) {
    if (!co_await confirm_(UploadPresenter::Commands::forgetEarlierPrompt(label))) {
        co_return;
    }
    const int kept = co_await source_->forgetEarlier(std::move(id));
    // The source answers with the number of files it kept: 3 raises the still-sending notice for
    // 3, while 0 means everything went and nothing is said.
    if (kept > 0) {
        onNotice(UploadPresenter::stillSendingNotice(kept));
    }
}

Async<void> UploadCommands::clearHistory() {
    if (!co_await confirm_(UploadPresenter::Commands::clearHistoryPrompt())) {
        co_return;
    }
    const int kept = co_await source_->forgetAllEarlier();
    if (kept > 0) {
        onNotice(UploadPresenter::stillSendingNotice(kept));
    }
}

// The number is passed on without a range check here. If the source throws, the failure is
// reported and the result is false, so a control can return to its earlier value.
Async<bool> UploadCommands::setConcurrency(int concurrency) {
    auto source = source_;
    co_return co_await guarded("Couldn’t change how many photos upload at a time",
                               [source, concurrency] { return source->setConcurrency(concurrency); });
}

Async<void> UploadCommands::uploadAgainChunks(std::vector<std::string> ids) {
    // With 12,000 ids the steps start at 0, 5,000 and 10,000 and send 5,000, 5,000 and 2,000; the
    // minimum keeps the last range inside the vector. Each step is awaited before the next, so a
    // failure stops the rest while the earlier steps stay sent.
    for (std::size_t first = 0; first < ids.size(); first += idChunk) {
        const auto begin = ids.begin() + static_cast<std::ptrdiff_t>(first);
        const auto end = ids.begin() + static_cast<std::ptrdiff_t>(std::min(ids.size(), first + idChunk));
        co_await source_->uploadAgain(std::vector<std::string>(begin, end));
    }
}

Async<void> UploadCommands::uploadAgain(std::vector<std::string> ids, std::string failureTitle) {
    if (ids.empty()) {
        co_return;
    }
    co_await guarded(std::move(failureTitle),
                     [this, ids = std::move(ids)]() -> Async<void> { co_await uploadAgainChunks(ids); });
}

Async<void> UploadCommands::retryBody(std::vector<std::string> ids) {
    const auto failed = failedIds(source_->state());
    const std::set<std::string> asked(ids.begin(), ids.end());
    // Asking for every failed file becomes one retryFailed call instead of one call per id. The
    // set ignores order and repeats: with a, b and c failed, asking for c, a, b gives equal sizes
    // and finds each id, while asking for a and b falls through to two single retries. Comparing
    // sizes alone would mistake a stale id for a failed one.
    const bool everyFailed =
        asked.size() == failed.size() &&
        std::all_of(failed.begin(), failed.end(), [&](const std::string& id) { return asked.count(id) > 0; });
    if (everyFailed) {
        co_await source_->retryFailed();
        co_return;
    }
    for (const auto& id : ids) {
        // An exception ends the loop, so the ids after it are not tried and the user sees one
        // report, not one per file.
        co_await source_->retry(id);
    }
}

Async<void> UploadCommands::retry(std::vector<std::string> ids, std::string failureTitle) {
    co_await guarded(std::move(failureTitle),
                     [this, ids = std::move(ids)]() -> Async<void> { co_await retryBody(ids); });
}

Async<void> UploadCommands::openStorage() {
    open(UploadPresenter::Commands::userWebURL(shell_.webHost ? shell_.webHost() : std::nullopt,
                                               shell_.slug ? shell_.slug() : std::nullopt,
                                               UploadPresenter::Commands::usagePath));
    // Visited whether or not the address could be opened: the page's wording moves on.
    onStorageVisited();
    co_return;
}

Async<void> UploadCommands::pauseNow() {
    // The prompt depends on the state before the question; if the presenter has none, the pause is
    // immediate. After a yes, the pause is sent without looking at the state again.
    if (auto prompt = UploadPresenter::pauseNowPrompt(source_->state())) {
        if (!co_await confirm_(Prompt{prompt->message, prompt->detail, prompt->confirm, prompt->cancel})) {
            co_return;
        }
    }
    auto source = source_;
    co_await guarded(UploadPresenter::failureTitle(ActionID::pauseNow).value_or(""),
                     [source] { return source->pauseNow(); });
}

Async<void> UploadCommands::uploadPhotosOnly() {
    auto source = source_;
    co_await guarded(UploadPresenter::failureTitle(ActionID::uploadPhotosOnly).value_or(""),
                     [source]() -> Async<void> {
                         // The videos must be gone before the start, or they would begin uploading
                         // with the photos. Both calls share one guarded body, so a failed discard
                         // also prevents the start.
                         co_await source->discard(UploadMediaKind::video);
                         co_await source->startUpload();
                     });
}

} // namespace korvane
