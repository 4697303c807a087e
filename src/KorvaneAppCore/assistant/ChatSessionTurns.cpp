// Sending a turn and living through its reply: what the composer held becomes the user's message
// and the request, the reply streams into the live message, and every way a turn ends leaves the
// session idle.
#include "Base/FindError.h"
#include "Concurrency/GuiThread.h"
#include "Crypto/Crypto.h"
#include "KorvaneAppCore/assistant/ChatSessionModel.h"
#include "KorvaneClients/assistant/AssistantTurnStreaming.h"
#include "KorvaneCore/json/TrimmedNonEmpty.h"

#include <algorithm>

namespace korvane {

namespace {

// What the stream failed with, as the turn's error: a connection's failure (and anything else that
// is not the service's word) is a network error.
AssistantTurnError turnErrorOf(const std::exception_ptr& failure) {
    if (const auto* error = findError<AssistantTurnError>(failure)) {
        return *error;
    }
    return AssistantTurnError::network(failure);
}

} // namespace

// ---- sending ----

std::string ChatSessionModel::turnText(const std::string& text,
                                       const std::vector<AssistantSkillOption>& skills) {
    // Commands go first, in the order the skills were invoked, and the typed text last. Empty
    // pieces are skipped before the separator is added, so pieces "x", "" and "hi" give "x hi"
    // with no doubled or trailing space.
    std::string out;
    const auto append = [&out](const std::string& piece) {
        if (piece.empty()) {
            return;
        }
        if (!out.empty()) {
            out += ' ';
        }
        out += piece;
    };
    for (const auto& skill : skills) {
        append(skill.command());
    }
    append(text);
    return out;
}

AssistantTurnRequest
ChatSessionModel::makeRequest(AssistantUIMessage message, std::optional<std::vector<std::int64_t>> skillIds,
                              std::optional<std::vector<std::string>> attachmentIds) const {
    // Model, chat id, mode and effort are read from the session at this moment, so a repeat inside
    // runTurn sends the same choices even if the user changes them meanwhile. The location is
    // filled in later, by runTurn.
    return AssistantTurnRequest(selectedModelID(), std::string(AssistantTurnRequest::defaultPath), chatId(),
                                std::move(skillIds), std::move(attachmentIds), mode(), selectedEffort(),
                                selectedImageModelID(), std::nullopt, std::move(message));
}

void ChatSessionModel::submitDraft() {
    if (!canSendDraft()) {
        return;
    }
    // Taken before the composer is cleared below. It is the only copy of what the user had
    // entered, and failUnansweredTurn hands it to restoreComposer when no reply ever began.
    ComposerSnapshot snapshot{trimmedNonEmpty(draft()).value_or(std::string()), invokedSkills(),
                              contextRefs_.refs(), attachments_->items()};
    attachments_->clear();
    draft_.set(std::string());
    invokedSkills_.set({});
    skillLimitReached_.set(false);
    contextRefs_.clear();

    std::vector<AssistantFilePart> files;
    std::vector<std::string> attachmentIds;
    for (const auto& item : snapshot.attachments) {
        // Only finished uploads are sent. The others are left out of the request but stay in the
        // snapshot, so a restored composer shows them again. Files and ids are pushed together,
        // which keeps the two lists parallel.
        if (item.status.state == ChatAttachmentStore::Status::Case::ready && item.upload()) {
            const auto& upload = *item.upload();
            files.push_back({upload.mediaType, upload.url, upload.filename});
            attachmentIds.push_back(upload.id);
        }
    }
    std::vector<std::int64_t> skillIds;
    for (const auto& skill : snapshot.skills) {
        skillIds.push_back(skill.id);
    }
    auto message = AssistantUIMessage::user(Crypto::randomUUID(), turnText(snapshot.text, snapshot.skills),
                                            snapshot.refs, files);
    startTurn(makeRequest(std::move(message), std::move(skillIds), std::move(attachmentIds)),
              std::move(snapshot));
}

// Sends a text that did not come through the draft: the draft, invoked skills and attachments stay
// as they are, and context references are used up only when takeRefs is set.
void ChatSessionModel::send(const std::string& text, bool takeRefs) {
    const std::string body = trimmedNonEmpty(text).value_or(std::string());
    // Checked before the references are taken, so a refused send leaves them in the composer.
    if (body.empty() || !canSubmit()) {
        return;
    }
    std::vector<AssistantContextRefData> refs;
    if (takeRefs) {
        refs = contextRefs_.refs();
        contextRefs_.clear();
    }
    auto message = AssistantUIMessage::user(Crypto::randomUUID(), body, refs, {});
    // Skill and attachment ids are absent here, where submitDraft passes lists that may be empty.
    // The snapshot still carries the text, so an unanswered send ends up in the draft.
    startTurn(makeRequest(std::move(message), std::nullopt, std::nullopt),
              ComposerSnapshot{body, {}, refs, {}});
}

void ChatSessionModel::startTurn(AssistantTurnRequest request, std::optional<ComposerSnapshot> snapshot) {
    // The first message is read below, so a request without one must not get that far.
    if (request.messages.empty()) {
        return;
    }
    turnError_.set(std::nullopt);
    loadError_.set(std::nullopt);
    failedChatId_.reset();
    // Copied before the request is moved into the task.
    lastTurn_ = request;
    // Remembers whether the chat existed before this turn. When this is empty, discardUnsavedChat
    // drops whatever chat id the turn brought in if the turn fails or is stopped.
    turnStartChatId_ = chatId();
    // Appends the user's message, or replaces it in place when the same message is already last,
    // so starting the same request again does not list it twice.
    upsertMessage(request.messages.front());
    liveMessage_.set(std::nullopt);
    phase_.set(Phase::submitted);
    // Each turn gets its own number. A run that still holds an older one finds itself stale at its
    // next isCurrentTurn check and leaves without touching the session.
    const int token = ++turnToken_;
    beginBackgroundActivity();
    // The task holds the session weakly, so a long reply does not keep a closed session alive.
    turnTask_ = spawn(GuiThread::executor(),
                      [weak = weak_from_this(), request = std::move(request), token,
                       snapshot = std::move(snapshot)]() -> Async<void> {
                          co_await runTurn(weak, request, token, snapshot);
                      });
}

// ---- the running turn ----

Async<void> ChatSessionModel::runTurn(std::weak_ptr<ChatSessionModel> weak, AssistantTurnRequest request,
                                      int token, std::optional<ComposerSnapshot> snapshot) {
    // What the run needs across its waits is copied out under a short lock of the weak pointer. No
    // strong reference to the session is held while the location is awaited.
    std::shared_ptr<ChatLocationSharing> location;
    std::shared_ptr<AssistantTurnStreaming> service;
    Sleep sleep;
    {
        auto self = weak.lock();
        if (!self) {
            co_return;
        }
        location = self->location_;
        service = self->service_;
        sleep = self->sleep_;
    }
    // Asked for once, before the loop, so every attempt sends the same location. The session may
    // be gone or the turn replaced after this wait, which the check at the top of the loop
    // catches.
    request.location = co_await location->locationForTurn();

    for (int attempt = 0;; ++attempt) {
        if (auto self = weak.lock(); !self || !self->isCurrentTurn(token) || isCancelled()) {
            co_return;
        }
        AssistantTurnStream stream = service->streamTurn(request);
        // Divides the two kinds of failure: once an event has been applied, the turn is not
        // retried and the composer is not refilled, because part of the reply may already be
        // showing.
        bool receivedEvent = false;
        std::exception_ptr failure;
        try {
            for (;;) {
                std::optional<AssistantTurnEvent> event = co_await stream.next();
                // Locked anew after each wait and released at the end of each round. An event that
                // arrives for a replaced turn is dropped here.
                auto self = weak.lock();
                if (!self || !self->isCurrentTurn(token)) {
                    co_return;
                }
                if (!event) {
                    // Ended without its last event: a reply that was cut off, unless the turn was
                    // called off.
                    if (!isCancelled()) {
                        self->failTurn(AssistantTurnError::interrupted(), self->liveMessage());
                    }
                    co_return;
                }
                // True means the event ended the turn and finishTurn has already run, so nothing
                // more may be done to the session.
                if (self->applyTurnEvent(std::move(*event))) {
                    co_return;
                }
                receivedEvent = true;
            }
        } catch (...) {
            // C++ does not allow co_await inside a handler, so the exception is carried out and
            // the wait before a retry happens below.
            failure = std::current_exception();
        }

        auto self = weak.lock();
        // Only a turn the session called off ends silently; a cancellation the stream ran into
        // by itself is a failure like any other, or the session would wait for ever.
        if (!self || !self->isCurrentTurn(token) || isCancelled()) {
            co_return;
        }
        const AssistantTurnError error = turnErrorOf(failure);
        if (receivedEvent) {
            self->failTurn(error, self->liveMessage());
            co_return;
        }
        std::optional<Clock::Duration> delay;
        // Only a "turn in progress" refusal is retried. The first attempt (0) waits
        // firstRetryDelay, and only if stop() ran within stopWindow; otherwise the turn fails at
        // once. Attempt 1 can be reached only through that retry, so it waits secondRetryDelay
        // without looking at the window again.
        if (error.isTurnInProgress() && attempt < retryLimit) {
            if (attempt == 1) {
                delay = secondRetryDelay;
            } else if (self->lastStopAt_ && self->now_() - *self->lastStopAt_ <= stopWindow) {
                delay = firstRetryDelay;
            }
        }
        if (!delay) {
            self->failUnansweredTurn(error, request, snapshot);
            co_return;
        }
        // Lets go of the session before sleeping, so the wait does not prolong its life; the top
        // of the loop locks it again.
        self.reset();
        try {
            co_await sleep(*delay);
        } catch (...) {
            // A cancelled (or failed) wait ends the retries: the turn is over.
            co_return;
        }
    }
}

// Applies one event and returns whether it ended the turn. Started and Snapshot keep the turn
// open; Finished, Failed and Aborted all pass through finishTurn and return true.
bool ChatSessionModel::applyTurnEvent(AssistantTurnEvent event) {
    if (const auto* started = std::get_if<AssistantTurnEvent::Started>(&event.value)) {
        phase_.set(Phase::streaming);
        // A live message that is already there is kept, so a later start event does not wipe the
        // text shown so far.
        if (!liveMessage()) {
            liveMessage_.set(AssistantUIMessage{started->messageId.value_or(Crypto::randomUUID()),
                                                AssistantUIMessage::Role::assistant,
                                                {},
                                                started->metadata});
        }
        absorbMetadata(started->metadata);
        return false;
    }
    if (auto* snapshot = std::get_if<AssistantTurnEvent::Snapshot>(&event.value)) {
        phase_.set(Phase::streaming);
        // Must come before the message is moved from on the next line. A snapshot replaces the
        // live message whole; nothing is merged.
        absorbMetadata(snapshot->message.metadata);
        liveMessage_.set(std::move(snapshot->message));
        return false;
    }
    if (const auto* finished = std::get_if<AssistantTurnEvent::Finished>(&event.value)) {
        // The event's own metadata wins, and the message's is used only when the event has none.
        absorbMetadata(finished->metadata ? finished->metadata : finished->message.metadata);
        upsertMessage(finished->message);
        turnError_.set(std::nullopt);
        finishTurn(true);
        return true;
    }
    if (const auto* failed = std::get_if<AssistantTurnEvent::Failed>(&event.value)) {
        failTurn(failed->error, failed->partial);
        return true;
    }
    const auto& aborted = std::get<AssistantTurnEvent::Aborted>(event.value);
    failTurn(AssistantTurnError::interrupted(), aborted.partial);
    return true;
}

void ChatSessionModel::upsertMessage(const AssistantUIMessage& message) {
    // Only the last message is compared. A reply with the same id as the last entry overwrites it,
    // and any other id is appended.
    messages_.modify([&](auto& list) {
        if (!list.empty() && list.back().id == message.id) {
            list.back() = message;
        } else {
            list.push_back(message);
        }
    });
}

void ChatSessionModel::absorbMetadata(const std::optional<AssistantMessageMetadata>& metadata) {
    if (!metadata) {
        return;
    }
    // Credits are taken even when the metadata names no chat, so this comes before the early
    // return.
    if (metadata->creditsRemaining) {
        credits_.set(*metadata->creditsRemaining);
    }
    if (!metadata->chatId) {
        return;
    }
    auto id = trimmedNonEmpty(*metadata->chatId);
    // A blank id, the current id and the id of a discarded chat change nothing. Without the last
    // test, metadata from a dropped chat would bring it back.
    if (!id || *id == chatId() || discardedChatIds_.contains(*id)) {
        return;
    }
    chatId_.set(std::move(*id));
    bumpHistoryRevision();
}

void ChatSessionModel::failTurn(const AssistantTurnError& error, std::optional<AssistantUIMessage> partial) {
    if (!partial) {
        partial = liveMessage();
    }
    // A partial reply with content is kept in the list; an empty one is dropped, so no blank
    // bubble remains.
    if (partial && partial->hasContent()) {
        upsertMessage(*partial);
    }
    turnError_.set(error);
    // Has to run before chatId() is read below: a chat dropped here must not be marked for
    // reloading.
    discardUnsavedChat(partial);
    // Without an isActive hook the app counts as active.
    const bool active = lifecycle_.isActive ? lifecycle_.isActive() : true;
    if (!active || backgroundTimeExpired_) {
        reloadWhenActive_ = chatId().has_value();
    }
    // A credit failure has just set the balance to zero, so the refresh is skipped; any other
    // failure asks for the balance again.
    finishTurn(!noteCreditFailure(error));
}

void ChatSessionModel::failUnansweredTurn(const AssistantTurnError& error,
                                          const AssistantTurnRequest& request,
                                          const std::optional<ComposerSnapshot>& snapshot) {
    // The message is taken back only if it is still the last one and there is a snapshot to refill
    // the composer from. Otherwise it stays listed and lastTurn_ is kept.
    if (snapshot && !request.messages.empty() && !messages().empty() &&
        messages().back().id == request.messages.front().id) {
        messages_.modify([](auto& list) { list.pop_back(); });
        lastTurn_.reset();
        restoreComposer(*snapshot);
    }
    turnError_.set(error);
    discardUnsavedChat(std::nullopt);
    finishTurn(!noteCreditFailure(error));
}

void ChatSessionModel::restoreComposer(const ComposerSnapshot& snapshot) {
    const std::string current = draft();
    const std::string currentTrimmed = trimmedNonEmpty(current).value_or(std::string());
    // Merges with what was typed since sending, the sent text first: "hello" sent and "  more "
    // typed give "hello" and "more" on two lines. A draft of blanks alone is replaced.
    if (currentTrimmed.empty()) {
        draft_.set(snapshot.text);
    } else if (snapshot.text.empty()) {
        draft_.set(currentTrimmed);
    } else {
        draft_.set(snapshot.text + "\n" + currentTrimmed);
    }

    std::vector<AssistantSkillOption> skills = snapshot.skills;
    // The sent skills come first, then newly invoked ones whose id is not there yet. Cutting to
    // skillLimit therefore drops the newest.
    for (const auto& skill : invokedSkills()) {
        if (std::none_of(skills.begin(), skills.end(), [&](const auto& s) { return s.id == skill.id; })) {
            skills.push_back(skill);
        }
    }
    if (skills.size() > skillLimit) {
        skills.resize(skillLimit);
    }
    invokedSkills_.set(std::move(skills));

    for (const auto& ref : snapshot.refs) {
        contextRefs_.add(ref);
    }
    attachments_->restore(snapshot.attachments);
}

bool ChatSessionModel::noteCreditFailure(const AssistantTurnError& error) {
    if (error.reason == AssistantTurnError::Reason::insufficientCredits || error.status == 402) {
        credits_.set(0);
        return true;
    }
    return false;
}

void ChatSessionModel::discardUnsavedChat(const std::optional<AssistantUIMessage>& partial) {
    // A chat that existed before the turn is never dropped for a failed or stopped reply.
    if (turnStartChatId_) {
        return;
    }
    std::optional<std::string> id = chatId();
    // The partial reply may name a chat the session has not adopted; it is recorded as discarded
    // too.
    if (!id && partial && partial->metadata && partial->metadata->chatId) {
        id = trimmedNonEmpty(*partial->metadata->chatId);
    }
    if (!id) {
        return;
    }
    discardedChatIds_.insert(*id);
    chatId_.set(std::nullopt);
}

void ChatSessionModel::invalidateTurn() {
    // The number moves on before the cancel, so even a run that is not interrupted by it finds
    // itself stale.
    ++turnToken_;
    if (turnTask_) {
        turnTask_->cancel();
        turnTask_.reset();
    }
}

void ChatSessionModel::finishTurn(bool refreshCreditsAfter) {
    // Every ending of a current turn comes through here except a failed retry wait. Callers must
    // store the live message first, because it is cleared at once.
    liveMessage_.set(std::nullopt);
    phase_.set(Phase::idle);
    turnTask_.reset();
    endBackgroundActivity();
    bumpHistoryRevision();
    if (refreshCreditsAfter) {
        followUpTask_ = spawn(GuiThread::executor(), [weak = weak_from_this()]() -> Async<void> {
            co_await refreshCreditsOf(weak);
        });
    }
}

void ChatSessionModel::stop() {
    if (!isBusy()) {
        return;
    }
    // Read by runTurn to decide whether the next turn may retry a "turn in progress" refusal.
    lastStopAt_ = now_();
    const std::optional<AssistantUIMessage> live = liveMessage();
    // Comes before the state changes, so the stopped run can no longer report a failure of its
    // own. The live message was copied above because finishTurn clears it.
    invalidateTurn();
    if (live && live->hasContent()) {
        upsertMessage(*live);
    }
    turnError_.set(std::nullopt);
    discardUnsavedChat(live);
    finishTurn(true);
}

} // namespace korvane
