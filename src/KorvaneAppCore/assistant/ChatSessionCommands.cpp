// The session's commands beside sending: the data source and its catalogs, new and stored chats,
// renames and deletes, the retry of a turn, the take-down, and the answers to the assistant's
// questions, choices and plans.
#include "Base/FindError.h"
#include "Concurrency/CancellationError.h"
#include "Concurrency/GuiThread.h"
#include "Concurrency/TaskGroup.h"
#include "Crypto/Crypto.h"
#include "KorvaneAppCore/assistant/ChatSessionModel.h"
#include "KorvaneClients/assistant/AIPreferences.h"
#include "KorvaneClients/assistant/AssistantAPIService.h"
#include "KorvaneClients/assistant/AssistantTurnStreaming.h"
#include "KorvaneClients/assistant/ChatDataSource.h"
#include "KorvaneClients/service/NetworkError.h"
#include "KorvaneCore/json/TrimmedNonEmpty.h"

#include <algorithm>

namespace korvane {

namespace {

// Gives the error's own message when a standard exception is found in the failure, else a fixed
// text, so a failed load has some text to show.
std::string descriptionOf(const std::exception_ptr& failure) {
    if (const auto* error = findError<std::exception>(failure)) {
        return error->what();
    }
    return "Unknown error";
}

// Asks the data source with `fetch` and hands the answer to `apply` while the session is there;
// a failure keeps what the session had (and runs `failed`). Nothing when the data source is gone.
template <class Fetch, class Apply, class Failed>
Async<void> refreshing(std::weak_ptr<ChatSessionModel> weak, std::shared_ptr<ChatDataSource> source,
                       Fetch fetch, Apply apply, Failed failed) {
    if (!source) {
        co_return;
    }
    bool ok = false;
    try {
        auto answer = co_await fetch(*source);
        // Set before the answer is applied, so an exception thrown by `apply` is swallowed without
        // running `failed`; only a fetch that gave no answer runs it.
        ok = true;
        if (auto self = weak.lock()) {
            apply(*self, std::move(answer));
        }
    } catch (...) {
        // Any failure of the fetch or of taking its answer keeps what the session had; so does a
        // cancelled fetch, which is told to `failed` like one that failed.
    }
    if (!ok) {
        if (auto self = weak.lock()) {
            failed(*self);
        }
    }
}

// The `failed` step for refreshes that have nothing to do when the fetch fails.
constexpr auto keep = [](ChatSessionModel&) {};

} // namespace

// ---- data source and catalogs ----

Async<void> ChatSessionModel::connect(std::shared_ptr<ChatDataSource> source) {
    // Stored before the refreshes start, since each of them reads the source from this member. The
    // member is a weak reference; the parameter keeps the source alive until connect ends.
    chatSource_ = source;
    auto self = shared_from_this();
    TaskGroup<void> group;
    group.spawn([self] { return self->refreshModels(); });
    group.spawn([self] { return self->refreshImageModels(); });
    group.spawn([self] { return self->refreshSkills(); });
    group.spawn([self] { return self->refreshCredits(); });
    group.spawn([self] { return self->loadAIPreferences(); });
    co_await group.waitAllKeepingErrors();
}

Async<void> ChatSessionModel::refreshModels() {
    // The source is locked when this is called, not when the result is awaited, and the session is
    // passed weakly so the fetch alone does not keep it alive.
    return refreshing(
        weak_from_this(), chatSource_.lock(), [](ChatDataSource& source) { return source.models(); },
        [](ChatSessionModel& self, std::vector<AssistantModelOption> models) {
            self.models_.set(std::move(models));
        },
        keep);
}

Async<void> ChatSessionModel::refreshImageModels() {
    return refreshing(
        weak_from_this(), chatSource_.lock(), [](ChatDataSource& source) { return source.imageModels(); },
        [](ChatSessionModel& self, std::vector<AssistantImageModelOption> models) {
            self.imageModels_.set(std::move(models));
        },
        keep);
}

Async<void> ChatSessionModel::refreshSkills() {
    return refreshing(
        weak_from_this(), chatSource_.lock(), [](ChatDataSource& source) { return source.skills(); },
        [](ChatSessionModel& self, std::vector<AssistantSkillOption> skills) {
            // Skills the user has invoked stay only if the new catalog still has their id, in the
            // order they were invoked. With a and b invoked and a catalog of b and c, only b is
            // left.
            std::vector<AssistantSkillOption> kept;
            for (const auto& invoked : self.invokedSkills()) {
                if (std::any_of(skills.begin(), skills.end(),
                                [&](const auto& s) { return s.id == invoked.id; })) {
                    kept.push_back(invoked);
                }
            }
            self.skills_.set(std::move(skills));
            self.invokedSkills_.set(std::move(kept));
            self.skillsLoaded_.set(true);
        },
        [](ChatSessionModel& self) { self.skillsLoaded_.set(true); });
}

Async<void> ChatSessionModel::refreshCredits() {
    return refreshCreditsOf(weak_from_this());
}

Async<void> ChatSessionModel::refreshCreditsOf(std::weak_ptr<ChatSessionModel> weak) {
    std::shared_ptr<ChatDataSource> source;
    // The strong reference ends with this block, so none is held while the credits are fetched.
    if (auto self = weak.lock()) {
        source = self->chatSource_.lock();
    }
    co_await refreshing(
        weak, std::move(source), [](ChatDataSource& s) { return s.credits(); },
        [](ChatSessionModel& self, std::int64_t credits) { self.credits_.set(credits); }, keep);
}

Async<void> ChatSessionModel::loadAIPreferences() {
    // An override or preferences that are already loaded make the request needless.
    if (aiEnabledOverride_ || aiPreferences_.isLoaded()) {
        co_return;
    }
    auto source = chatSource_.lock();
    // Not every data source offers preferences. The cast also gives null for a source that is
    // gone, so the one test below covers both cases.
    auto* client = dynamic_cast<AIPreferenceClient*>(source.get());
    if (!client) {
        co_return;
    }
    co_await aiPreferences_.load(*client);
}

// ---- chats ----

void ChatSessionModel::resetChatState() {
    // Makes any openChat still waiting out of date: it compares its own token with this one after
    // each wait and leaves the state alone when they differ.
    ++loadToken_;
    photoCards_->markAllStale();
    chatId_.set(std::nullopt);
    serverTitle_.set(std::nullopt);
    messages_.set({});
    liveMessage_.set(std::nullopt);
    phase_.set(Phase::idle);
    turnError_.set(std::nullopt);
    loadError_.set(std::nullopt);
    lastTurn_.reset();
    pendingRename_.reset();
    turnStartChatId_.reset();
    loadingChatId_.reset();
    failedChatId_.reset();
    reloadWhenActive_ = false;
}

void ChatSessionModel::endTurnForChatChange() {
    if (!isBusy()) {
        return;
    }
    // Copied before the turn is invalidated, so discardUnsavedChat gets the reply as it stood
    // while the turn was running.
    const std::optional<AssistantUIMessage> live = liveMessage();
    invalidateTurn();
    discardUnsavedChat(live);
    finishTurn(true);
}

// Clears the composer as well: draft, skills, references and attachments. Opening a stored chat
// shares only the first two steps. The references the session started with are put back after the
// clearing.
void ChatSessionModel::startNewChat() {
    endTurnForChatChange();
    resetChatState();
    draft_.set(std::string());
    invokedSkills_.set({});
    skillLimitReached_.set(false);
    contextRefs_.clear();
    for (const auto& ref : startingRefs_) {
        contextRefs_.add(ref);
    }
    attachments_->clear();
}

void ChatSessionModel::failLoad(LoadError error, const std::string& id) {
    // The id is remembered only for a failed load, so retryLoad does nothing for a chat that is
    // missing. The kind is read here, before the error is moved away on the next line.
    failedChatId_ = error.kind == LoadError::Case::failed ? std::optional(id) : std::nullopt;
    loadError_.set(std::move(error));
    loadingChatId_.reset();
    phase_.set(Phase::idle);
}

Async<void> ChatSessionModel::openChat(std::string id) {
    // Choosing the chat that is already open and busy must not end its own turn. When it is idle,
    // the same id loads it afresh.
    if (chatId() == id && isBusy()) {
        co_return;
    }
    endTurnForChatChange();
    resetChatState();
    phase_.set(Phase::loadingChat);
    loadingChatId_ = id;
    // Taken after the reset has raised the counter, so it marks this load; a later reset of the
    // chat state makes it stale.
    const int token = loadToken_;
    auto source = chatSource_.lock();
    if (!source) {
        failLoad(LoadError::failed(), id);
        co_return;
    }
    const std::weak_ptr<ChatSessionModel> weak = weak_from_this();
    // Held separately so that messages can be decoded while no strong reference to the session is
    // kept.
    const std::shared_ptr<AssistantTurnStreaming> service = service_;

    std::optional<ChatDataSource::StoredChat> stored;
    std::exception_ptr failure;
    try {
        stored = co_await source->chat(id);
    } catch (...) {
        failure = std::current_exception();
    }
    auto self = weak.lock();
    // After the wait the session may be gone or may have moved on to another chat, and this load
    // must then change nothing. A cancellation error ends quietly only if this task itself was
    // cancelled; otherwise it is shown as a failed load.
    if (!self || loadToken_ != token || (failure && isCancellation(failure) && isCancelled())) {
        co_return;
    }
    if (failure) {
        failLoad(LoadError::failed(descriptionOf(failure)), id);
        co_return;
    }
    // Applied before the check for a missing chat, because the answer can carry credits even when
    // it has no chat.
    if (stored->credits) {
        credits_.set(*stored->credits);
    }
    if (!stored->chat) {
        failLoad(LoadError::missing(), id);
        co_return;
    }
    const AssistantChatDetail chat = std::move(*stored->chat);
    // Lets go of the session during decoding. It is locked again afterwards and the token checked
    // a second time, since a chat change may have happened meanwhile.
    self.reset();
    auto decoded = co_await service->decodeMessages(chat.messagesJSON);
    self = weak.lock();
    if (!self || loadToken_ != token) {
        co_return;
    }
    chatId_.set(chat.id);
    // A rename that finished while this chat was loading wins over the title fetched with it,
    // which may be older: fetched as "Trip" but renamed to "Rome", the chat shows "Rome".
    const std::string title =
        pendingRename_ && pendingRename_->id == chat.id ? pendingRename_->title : chat.title;
    serverTitle_.set(trimmedNonEmpty(title));
    pendingRename_.reset();
    // When decoding gives no result, the chat opens with an empty list.
    std::vector<AssistantUIMessage> messages = std::move(decoded).value_or(std::vector<AssistantUIMessage>{});
    // A stored reply larger than a turn reads is shown as far as a turn would have shown it, and
    // said to be too large.
    bool held = false;
    for (AssistantUIMessage& message : messages) {
        // The call stands on the left of the "or" so that it runs for each message; the other way
        // round, the limits would stop being applied after the first message that was cut.
        held = AssistantAPIService::holdToReplyLimits(message) || held;
    }
    messages_.set(std::move(messages));
    if (held) {
        turnError_.set(AssistantTurnError::replyTooLarge("A stored reply was larger than is shown."));
    }
    loadingChatId_.reset();
    phase_.set(Phase::idle);
}

Async<void> ChatSessionModel::retryLoad() {
    if (failedChatId_) {
        // openChat takes its id by value, which matters here: its reset clears failedChatId_ while
        // the id is still needed.
        co_await openChat(*failedChatId_);
    }
}

void ChatSessionModel::didBecomeActive() {
    if (!reloadWhenActive_) {
        return;
    }
    // Cleared before the checks, so one request leads to at most one reload, and none if no chat
    // is open or the session is busy at this moment.
    reloadWhenActive_ = false;
    if (!chatId() || phase() != Phase::idle) {
        return;
    }
    // The id is copied now, so the task reloads the chat that was open at activation.
    loadTask_ = spawn(GuiThread::executor(), [weak = weak_from_this(), id = *chatId()]() -> Async<void> {
        if (auto self = weak.lock()) {
            co_await self->openChat(id);
        }
    });
}

Async<void> ChatSessionModel::deleteChat(std::string id) {
    auto source = chatSource_.lock();
    if (!source) {
        throw NetworkError::noData();
    }
    const std::weak_ptr<ChatSessionModel> weak = weak_from_this();
    // A failure is thrown on to the caller from here, before any local state has changed.
    co_await source->deleteChat(id);
    if (!weak.lock()) {
        co_return;
    }
    discardedChatIds_.insert(id);
    // The deleted chat may be shown, still loading, or the one whose load failed. In each case a
    // new chat replaces it, and the reset within also makes a running load of it stale.
    if (chatId() == id || loadingChatId_ == id || failedChatId_ == id) {
        startNewChat();
    }
    bumpHistoryRevision();
}

Async<AssistantChatSummary> ChatSessionModel::renameChat(std::string id, std::string title) {
    auto source = chatSource_.lock();
    if (!source) {
        throw NetworkError::noData();
    }
    const std::weak_ptr<ChatSessionModel> weak = weak_from_this();
    // The title used from here on is the one the service answers with, which may differ from the
    // one asked for.
    const AssistantChatSummary summary = co_await source->renameChat(id, std::move(title));
    if (!weak.lock()) {
        co_return summary;
    }
    if (chatId() == id) {
        serverTitle_.set(trimmedNonEmpty(summary.title));
    } else if (loadingChatId_ == id) {
        // The chat is not shown yet, so the title is kept for openChat to apply once the load
        // finishes.
        pendingRename_ = PendingRename{id, summary.title};
    }
    bumpHistoryRevision();
    co_return summary;
}

void ChatSessionModel::retryLastTurn() {
    if (!canSubmit()) {
        return;
    }
    // Without a remembered turn, or when its message is no longer in the list, there is nothing to
    // repeat and the composer's draft is submitted instead.
    if (!lastTurn_ || lastTurn_->messages.empty()) {
        submitDraft();
        return;
    }
    const std::string sentId = lastTurn_->messages.front().id;
    const auto& list = messages();
    // Searches from the end, so the latest message with the id is taken.
    const auto found =
        std::find_if(list.rbegin(), list.rend(), [&](const AssistantUIMessage& m) { return m.id == sentId; });
    if (found == list.rend()) {
        submitDraft();
        return;
    }
    // The distance to the reverse end is the message's index plus one, so the message itself stays
    // and what follows goes. In a list of four with the message at index 2, it is 3 and the last
    // one is dropped.
    const auto keepCount = static_cast<std::size_t>(list.rend() - found);
    if (keepCount < list.size()) {
        messages_.modify([keepCount](auto& messages) { messages.resize(keepCount); });
    }
    // Repeats the request with its original messages, but with the model, effort, image model and
    // chat id as they are now, so a retry after switching models uses the new one.
    AssistantTurnRequest request = *lastTurn_;
    request.model = selectedModelID();
    request.chatId = chatId();
    request.effort = selectedEffort();
    request.imageModel = selectedImageModelID();
    startTurn(std::move(request), std::nullopt);
}

void ChatSessionModel::shutdown() {
    invalidateTurn();
    if (followUpTask_) {
        followUpTask_->cancel();
    }
    if (loadTask_) {
        loadTask_->cancel();
    }
    attachments_->close();
    photoCards_->reset();
    endBackgroundActivity();
    // Set before the kept work is cancelled; from then on keepWhileOpen cancels whatever it is
    // given.
    shutDown_ = true;
    for (const Task<void>& work : kept_) {
        work.cancel();
    }
}

void ChatSessionModel::keepWhileOpen(Task<void> work) {
    // Finished tasks are dropped whenever one is added, so the list does not grow with the
    // session's age.
    std::erase_if(kept_, [](const Task<void>& task) { return task.isFinished(); });
    if (shutDown_) {
        work.cancel();
    }
    // Work that arrives after shutdown is kept although cancelled, so waitForTasks can still wait
    // for its end.
    kept_.push_back(std::move(work));
}

Async<void> ChatSessionModel::waitForTasks() {
    // A turn, follow-up or load that `stop` or `shutdown` cancelled ends with the cancellation:
    // waited for like the kept work, by its ending.
    std::vector<Task<void>> waited;
    // The task handles are copied before the first wait, so members replaced meanwhile do not
    // disturb the loop; tasks started after this point are not waited for.
    for (const auto* task : {&turnTask_, &followUpTask_, &loadTask_}) {
        if (*task) {
            waited.push_back(**task);
        }
    }
    waited.insert(waited.end(), kept_.begin(), kept_.end());
    for (const Task<void>& each : waited) {
        try {
            co_await each;
        } catch (...) {
            // Each task's failure is its own; only its ending is waited for here, not the
            // waiter's own cancellation.
            if (isCancelled()) {
                throw CancellationError();
            }
        }
    }
}

// ---- answers and plans ----

bool ChatSessionModel::canRunPlan() const {
    // The test for an empty list has to come before back() is called below.
    if (phase() != Phase::idle || turnError() || loadError() || !canSubmit() || messages().empty()) {
        return false;
    }
    const AssistantUIMessage& last = messages().back();
    return last.isPlanMessage() && !AssistantQuestions::hasPendingQuestions(last, questionStates()) &&
           !AssistantChoice::hasOpenChoice(last, choiceStates());
}

void ChatSessionModel::runPlan(const std::string& prompt) {
    if (!canRunPlan()) {
        return;
    }
    // Set before sending, so the plan's message goes out with edit mode already in place.
    setMode(AssistantMode::Case::edit);
    send(prompt, false);
}

void ChatSessionModel::sendAnswers(const std::string& toolCallId,
                                   const std::vector<AssistantQuestion>& questions,
                                   const std::vector<AssistantQuestionAnswer>& answers) {
    std::vector<AssistantQuestionAnswer> taken;
    std::copy_if(answers.begin(), answers.end(), std::back_inserter(taken),
                 [](const AssistantQuestionAnswer& answer) { return answer.isAnswered(); });
    // If no answer is left after filtering, nothing is sent; skipping is a separate call.
    if (!canSubmit() || taken.empty()) {
        return;
    }
    // Built before the next line moves the answers into the record.
    const std::string text = AssistantQuestions::answerSummary(questions, taken);
    sendQuestionAnswers({toolCallId, AssistantQuestionAnswers::Status::answered, std::move(taken)}, text);
}

void ChatSessionModel::skipQuestions(const std::string& toolCallId, const std::string& text) {
    if (!canSubmit()) {
        return;
    }
    sendQuestionAnswers(AssistantQuestionAnswers::skipped(toolCallId), text);
}

void ChatSessionModel::sendQuestionAnswers(const AssistantQuestionAnswers& record, const std::string& text) {
    // Both answering and skipping end here, each as a new user turn; the callers have already
    // checked canSubmit.
    auto message = questionAnswersMessage(Crypto::randomUUID(), record, text);
    startTurn(makeRequest(std::move(message), std::nullopt, std::nullopt), ComposerSnapshot{});
}

void ChatSessionModel::choose(const AssistantContextRefData& item, const std::string& text) {
    if (!canSubmit()) {
        return;
    }
    // Blank text sends nothing, even though an item was chosen.
    const std::string body = trimmedNonEmpty(text).value_or(std::string());
    if (body.empty()) {
        return;
    }
    auto message = AssistantUIMessage::user(Crypto::randomUUID(), body, {item}, {});
    startTurn(makeRequest(std::move(message), std::nullopt, std::nullopt), ComposerSnapshot{});
}

// ---- picture blocks ----

bool ChatSessionModel::canRetryPicture(std::string_view messageID) const {
    // The namespace is needed: inside the class the plain name finds this method, which hides the
    // free function.
    return korvane::canRetryPicture(isAIEnabled(), credits(), phase() == Phase::idle, messages(), messageID);
}

bool ChatSessionModel::isPictureAttached(const ChatPictureCard::Result& result) const {
    // A picture without an id may have no reference, and then counts as not attached.
    const auto ref = result.contextRef();
    return ref && contextRefs_.contains(ref->key());
}

bool ChatSessionModel::togglePictureAttachment(const ChatPictureCard::Result& result) {
    const auto ref = result.contextRef();
    if (!ref) {
        return false;
    }
    // The return value tells whether the picture is attached afterwards through this call: false
    // after a removal or without a reference, else whatever add reports.
    if (contextRefs_.contains(ref->key())) {
        contextRefs_.remove(ref->key());
        return false;
    }
    return contextRefs_.add(*ref);
}

} // namespace korvane
