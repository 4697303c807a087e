#pragma once

#include "Concurrency/Async.h"
#include "Concurrency/Clock.h"
#include "Concurrency/Task.h"
#include "KorvaneAppCore/assistant/ChatAttachmentStore.h"
#include "KorvaneAppCore/assistant/ChatContextStore.h"
#include "KorvaneAppCore/assistant/ChatLocationSharing.h"
#include "KorvaneAppCore/assistant/ChatPhotoCardStore.h"
#include "KorvaneAppCore/assistant/ChatPictureCard.h"
#include "KorvaneAppCore/assistant/ChatQuestionDraft.h"
#include "KorvaneClients/assistant/AssistantTurnEvent.h"
#include "KorvaneCore/assistant/AssistantChatSummary.h"
#include "KorvaneCore/assistant/AssistantChoice.h"
#include "KorvaneCore/assistant/AssistantContextRefData.h"
#include "KorvaneCore/assistant/AssistantEffort.h"
#include "KorvaneCore/assistant/AssistantImageModelOption.h"
#include "KorvaneCore/assistant/AssistantMode.h"
#include "KorvaneCore/assistant/AssistantModelOption.h"
#include "KorvaneCore/assistant/AssistantQuestions.h"
#include "KorvaneCore/assistant/AssistantSkillOption.h"
#include "KorvaneCore/assistant/AssistantTurnError.h"
#include "KorvaneCore/assistant/AssistantTurnRequest.h"
#include "KorvaneCore/assistant/AssistantUIMessage.h"
#include "KorvaneCore/assistant/PictureStage.h"
#include "Observation/Observable.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace korvane {

class AIPreferences;
class AssistantTurnStreaming;
class ChatDataSource;
class PreferenceStore;

// The activity held while a reply runs; 0 stands for none.
struct ChatBackgroundActivityID {
    int rawValue = 0;
    bool operator==(const ChatBackgroundActivityID&) const = default;
};

// One assistant conversation as the screens see it: the transcript with the reply streaming into
// it, the chat's identity on the service, the composer (draft, invoked skills, references, files),
// the chosen model, effort, picture model and mode, the credits last reported and what the session
// is doing. It sends turns and streams their replies, opens, renames and deletes stored chats and
// refreshes the catalogs. Made shared (its tasks hold it weakly); the owner calls `shutdown` before
// letting it go. GUI thread only; every observed field tells only of real changes unless it says
// otherwise.
class ChatSessionModel : public std::enable_shared_from_this<ChatSessionModel> {
public:
    using Date = std::chrono::system_clock::time_point;
    using Sleep = std::function<Async<void>(Clock::Duration)>;
    using Now = std::function<Date()>;

    enum class Phase { idle, loadingChat, submitted, streaming };

    // Why a stored chat is not shown.
    struct LoadError {
        enum class Case { failed, missing };
        Case kind = Case::failed;
        std::optional<std::string> detail; // `failed` only

        static LoadError failed(std::optional<std::string> detail = std::nullopt) {
            return {Case::failed, std::move(detail)};
        }
        static LoadError missing() { return {Case::missing, std::nullopt}; }
        bool operator==(const LoadError&) const = default;
    };

    // The application's activity hooks.
    struct Lifecycle {
        std::function<bool()> isActive;
        // Given what to do when the activity's time runs out.
        std::function<ChatBackgroundActivityID(std::function<void()>)> beginBackgroundTask;
        std::function<void(ChatBackgroundActivityID)> endBackgroundTask;

        // The application's: always active; an activity is an id in a process-wide table (ids from
        // 1 up), which asks nothing of the system, so the computer may still sleep when idle.
        static Lifecycle live();
        // Whether the live table holds the id.
        static bool isLiveActivityHeld(ChatBackgroundActivityID id);
    };

    // What the composer held when a turn was sent, put back when the turn fails unanswered.
    struct ComposerSnapshot {
        std::string text; // the trimmed draft, empty when blank
        std::vector<AssistantSkillOption> skills;
        std::vector<AssistantContextRefData> refs;
        std::vector<ChatAttachmentStore::Item> attachments;
    };

    struct Dependencies {
        std::shared_ptr<AssistantTurnStreaming> service;
        // The assistant switch; the shared one when null.
        AIPreferences* aiPreferences = nullptr;
        // When set, it alone says whether the assistant is on.
        std::function<bool()> aiEnabledOverride{};
        Lifecycle lifecycle = Lifecycle::live();
        // The wait before a refused turn is sent again; the continuous clock when absent.
        Sleep sleep{};
        // Dates the stops; the system clock when absent.
        Now now{};
        // How the attachment store reads a chosen file; the standard preparer when absent.
        ChatAttachmentStore::Prepare prepare{};
        // Where the mode is kept; the standard suite when null.
        PreferenceStore* defaults = nullptr;
        // A sharing over `defaults` whose look-ups answer unavailable when null.
        std::shared_ptr<ChatLocationSharing> location{};
        std::vector<AssistantContextRefData> startingRefs{};
    };

    // The stop window and the waits of a turn refused while the previous reply is finishing.
    static constexpr std::chrono::milliseconds stopWindow{3000};
    static constexpr std::chrono::milliseconds firstRetryDelay{800};
    static constexpr std::chrono::milliseconds secondRetryDelay{1600};
    static constexpr int retryLimit = 2;
    static constexpr std::size_t skillLimit = 5;

    static std::shared_ptr<ChatSessionModel> make(Dependencies dependencies);
    struct Private {};
    ChatSessionModel(Dependencies dependencies, Private);
    ChatSessionModel(const ChatSessionModel&) = delete;
    ChatSessionModel& operator=(const ChatSessionModel&) = delete;
    ~ChatSessionModel();

    // Observed.
    const std::optional<std::string>& chatId() const { return chatId_.get(); }
    const std::optional<std::string>& serverTitle() const { return serverTitle_.get(); }
    const std::vector<AssistantUIMessage>& messages() const { return messages_.get(); }
    const std::optional<AssistantUIMessage>& liveMessage() const { return liveMessage_.get(); }
    Phase phase() const { return phase_.get(); }
    const std::optional<AssistantTurnError>& turnError() const { return turnError_.get(); }
    const std::optional<LoadError>& loadError() const { return loadError_.get(); }
    // Raised whenever the list of stored chats may have changed.
    int historyRevision() const { return historyRevision_.get(); }
    const std::optional<std::int64_t>& credits() const { return credits_.get(); }
    const std::vector<AssistantModelOption>& models() const { return models_.get(); }
    const std::vector<AssistantImageModelOption>& imageModels() const { return imageModels_.get(); }
    const std::vector<AssistantSkillOption>& skills() const { return skills_.get(); }
    bool skillsLoaded() const { return skillsLoaded_.get(); }
    const std::string& draft() const { return draft_.get(); }
    const std::vector<AssistantSkillOption>& invokedSkills() const { return invokedSkills_.get(); }
    bool skillLimitReached() const { return skillLimitReached_.get(); }
    AssistantMode mode() const { return mode_.get(); }
    const std::map<std::string, ChatQuestionDraft>& questionDrafts() const { return questionDrafts_.get(); }
    const std::optional<std::string>& pickedModelID() const { return pickedModelID_.get(); }
    const std::optional<AssistantEffort>& pickedEffort() const { return pickedEffort_.get(); }
    const std::optional<std::string>& pickedImageModelID() const { return pickedImageModelID_.get(); }

    void setDraft(std::string draft) { draft_.set(std::move(draft)); }
    // Kept in the user defaults when it changes.
    void setMode(AssistantMode mode);
    void setQuestionDraft(const std::string& toolCallId, ChatQuestionDraft draft);

    // The companions.
    ChatContextStore& contextRefs() { return contextRefs_; }
    ChatAttachmentStore& attachments() { return *attachments_; }
    ChatPhotoCardStore& photoCards() { return *photoCards_; }
    ChatLocationSharing& location() { return *location_; }
    const std::vector<AssistantContextRefData>& startingRefs() const { return startingRefs_; }

    // Gates and derived values; each reads observed fields.
    bool isAIEnabled() const;
    bool isAITurnedOff() const;
    bool isOutOfCredits() const;
    bool isBlocked() const { return isAITurnedOff() || isOutOfCredits(); }
    bool canSubmit() const;
    bool canSendDraft() const;
    bool isBusy() const;
    bool isSendButtonEnabled() const { return isBusy() || canSendDraft(); }
    bool isAwaitingReply() const;
    bool isEmptyChat() const;
    std::optional<std::string> title() const;
    std::map<std::string, AssistantQuestionState> questionStates() const;
    std::map<std::string, AssistantChoiceState> choiceStates() const;
    bool hasPendingQuestion() const;
    std::string composerPlaceholderKey() const;
    bool showsPlanModeChip() const;
    bool isComposerIdle(bool force) const;
    bool hasComposerAccessories(bool fallback) const;
    PictureTurn pictureTurn() const;
    std::optional<std::string> skillQuery(bool composerHasFocus) const;
    // Calls `body` with the finished messages and the live one.
    template <class Body> decltype(auto) withTranscript(Body&& body) const {
        return std::forward<Body>(body)(messages(), liveMessage());
    }

    // Model, effort and picture model.
    std::string selectedModelID() const;
    void setSelectedModelID(std::string id) { pickedModelID_.set(std::move(id)); }
    std::optional<AssistantModelOption> selectedModel() const;
    std::optional<AssistantEffort> selectedEffort() const;
    void setSelectedEffort(std::optional<AssistantEffort> effort) { pickedEffort_.set(effort); }
    std::optional<AssistantImageModelOption> selectedImageModel() const;
    std::optional<std::string> selectedImageModelID() const;
    void setSelectedImageModelID(std::optional<std::string> id) { pickedImageModelID_.set(std::move(id)); }
    bool usesDefaultImageModel() const;
    std::optional<std::string> customImageModelLabel() const;
    bool hasCustomModelSettings() const;
    bool isModelChoiceLocked() const { return isBusy() || models().size() < 2; }
    bool hasImageModelChoice() const { return imageModels().size() > 1; }
    void resetModelSettings();
    void resetImageModel() { pickedImageModelID_.set(std::nullopt); }

    // Skills of the composer.
    bool addSkill(const AssistantSkillOption& skill);
    void pickSkill(const AssistantSkillOption& skill);
    // Removes every invoked entry with the id; tells of the list even when none matched.
    void removeSkill(std::int64_t id);
    // The composer's Return: picks the first skill matching the query, or sends the draft.
    void commitComposer(const std::optional<std::string>& skillQuery);

    void requestPhotoCards(const std::vector<std::int64_t>& ids);

    // Sending.
    void submitDraft();
    void send(const std::string& text, bool takeRefs);
    void startTurn(AssistantTurnRequest request, std::optional<ComposerSnapshot> snapshot);
    static std::string turnText(const std::string& text, const std::vector<AssistantSkillOption>& skills);

    // The running turn.
    void stop();
    // True when the event ended the turn.
    // Taken whole: the live message is moved in, not copied once more.
    bool applyTurnEvent(AssistantTurnEvent event);
    Async<void> refreshCredits();

    // Commands.
    // Stores the data source (weakly) and returns when the catalogs, credits and the assistant
    // switch have been refreshed.
    Async<void> connect(std::shared_ptr<ChatDataSource> chatSource);
    Async<void> refreshModels();
    Async<void> refreshImageModels();
    Async<void> refreshSkills();
    Async<void> loadAIPreferences();
    void startNewChat();
    Async<void> openChat(std::string id);
    Async<void> retryLoad();
    void didBecomeActive();
    Async<void> deleteChat(std::string id);
    // The chat as the service has it after the rename.
    Async<AssistantChatSummary> renameChat(std::string id, std::string title);
    void retryLastTurn();
    void shutdown();
    Async<void> waitForTasks();
    // Work a view starts for the conversation that must not outlive it (a picture's download):
    // `shutdown` cancels it (at once, when it already ran) and `waitForTasks` waits for it.
    void keepWhileOpen(Task<void> work);

    // Answers and plans.
    bool canRunPlan() const;
    void runPlan(const std::string& prompt);
    void sendAnswers(const std::string& toolCallId, const std::vector<AssistantQuestion>& questions,
                     const std::vector<AssistantQuestionAnswer>& answers);
    void skipQuestions(const std::string& toolCallId, const std::string& text);
    void choose(const AssistantContextRefData& item, const std::string& text);

    // Picture blocks.
    // A failed picture may be asked for again only in the newest message while a turn could start.
    bool canRetryPicture(std::string_view messageID) const;
    // Sends the text as a new turn, leaving the composer's references where they are.
    void sendRetryPrompt(const std::string& text) { send(text, false); }
    bool isPictureAttached(const ChatPictureCard::Result& result) const;
    // Attaches the picture to the next turn, or lets it go; true only when it was attached now
    // (the references may be full).
    bool togglePictureAttachment(const ChatPictureCard::Result& result);

    // What a test may look at of the plain state.
    const std::optional<AssistantTurnRequest>& lastTurn() const { return lastTurn_; }
    const std::set<std::string>& discardedChatIds() const { return discardedChatIds_; }
    ChatBackgroundActivityID backgroundTask() const { return backgroundTask_; }
    bool reloadWhenActive() const { return reloadWhenActive_; }
    const std::optional<std::string>& failedChatId() const { return failedChatId_; }
    std::shared_ptr<ChatDataSource> chatSource() const { return chatSource_.lock(); }

private:
    // The composer's conditions for a turn, apart from the phase.
    bool mayStartTurn() const;
    AssistantTurnRequest makeRequest(AssistantUIMessage message,
                                     std::optional<std::vector<std::int64_t>> skillIds,
                                     std::optional<std::vector<std::string>> attachmentIds) const;
    void sendQuestionAnswers(const AssistantQuestionAnswers& record, const std::string& text);
    void beginBackgroundActivity();
    void endBackgroundActivity();

    // The turn (in ChatSessionTurns.cpp).
    static Async<void> runTurn(std::weak_ptr<ChatSessionModel> weak, AssistantTurnRequest request, int token,
                               std::optional<ComposerSnapshot> snapshot);
    bool isCurrentTurn(int token) const { return turnToken_ == token; }
    void upsertMessage(const AssistantUIMessage& message);
    void absorbMetadata(const std::optional<AssistantMessageMetadata>& metadata);
    void failTurn(const AssistantTurnError& error, std::optional<AssistantUIMessage> partial);
    void failUnansweredTurn(const AssistantTurnError& error, const AssistantTurnRequest& request,
                            const std::optional<ComposerSnapshot>& snapshot);
    void restoreComposer(const ComposerSnapshot& snapshot);
    bool noteCreditFailure(const AssistantTurnError& error);
    void discardUnsavedChat(const std::optional<AssistantUIMessage>& partial);
    void invalidateTurn();
    void finishTurn(bool refreshCreditsAfter);
    static Async<void> refreshCreditsOf(std::weak_ptr<ChatSessionModel> weak);
    void bumpHistoryRevision() { historyRevision_.set(historyRevision_.get() + 1); }

    // Shared steps of the commands (in ChatSessionCommands.cpp).
    void resetChatState();
    void endTurnForChatChange();
    void failLoad(LoadError error, const std::string& id);

    Observable<std::optional<std::string>> chatId_;
    Observable<std::optional<std::string>> serverTitle_;
    Observable<std::vector<AssistantUIMessage>> messages_;
    Observable<std::optional<AssistantUIMessage>> liveMessage_;
    Observable<Phase> phase_{Phase::idle};
    Observable<std::optional<AssistantTurnError>> turnError_;
    Observable<std::optional<LoadError>> loadError_;
    Observable<int> historyRevision_{0};
    Observable<std::optional<std::int64_t>> credits_;
    Observable<std::vector<AssistantModelOption>> models_;
    Observable<std::vector<AssistantImageModelOption>> imageModels_;
    Observable<std::vector<AssistantSkillOption>> skills_;
    Observable<bool> skillsLoaded_{false};
    Observable<std::string> draft_;
    Observable<std::vector<AssistantSkillOption>> invokedSkills_;
    Observable<bool> skillLimitReached_{false};
    Observable<AssistantMode> mode_{AssistantMode::Case::edit};
    Observable<std::map<std::string, ChatQuestionDraft>> questionDrafts_;
    Observable<std::optional<std::string>> pickedModelID_;
    Observable<std::optional<AssistantEffort>> pickedEffort_;
    Observable<std::optional<std::string>> pickedImageModelID_;

    ChatContextStore contextRefs_;
    std::vector<AssistantContextRefData> startingRefs_;
    std::shared_ptr<ChatAttachmentStore> attachments_;
    std::shared_ptr<ChatPhotoCardStore> photoCards_;
    std::shared_ptr<ChatLocationSharing> location_;
    std::weak_ptr<ChatDataSource> chatSource_;
    std::shared_ptr<AssistantTurnStreaming> service_;
    AIPreferences& aiPreferences_;
    std::function<bool()> aiEnabledOverride_;
    Lifecycle lifecycle_;
    Sleep sleep_;
    Now now_;
    PreferenceStore& defaults_;
    int turnToken_ = 0;
    int loadToken_ = 0;
    std::optional<Task<void>> turnTask_;
    std::optional<Task<void>> followUpTask_;
    std::optional<Task<void>> loadTask_;
    std::vector<Task<void>> kept_;
    bool shutDown_ = false;
    std::optional<std::string> turnStartChatId_;
    std::set<std::string> discardedChatIds_;
    std::optional<AssistantTurnRequest> lastTurn_;
    struct PendingRename {
        std::string id;
        std::string title;
    };
    std::optional<PendingRename> pendingRename_;
    std::optional<Date> lastStopAt_;
    std::optional<std::string> loadingChatId_;
    std::optional<std::string> failedChatId_;
    ChatBackgroundActivityID backgroundTask_;
    bool backgroundTimeExpired_ = false;
    bool reloadWhenActive_ = false;
};

} // namespace korvane
