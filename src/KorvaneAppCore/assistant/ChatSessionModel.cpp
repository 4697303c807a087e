/*
 * Holds the parts of a chat session that work without streaming a reply: setup, the gates that
 * decide whether a turn may start, the values derived for the screens, the model and skill
 * choices, and the background activity. Gates and derived values are worked out from the observed
 * fields at each call, so a new catalog, draft or credit count shows at the next read. Return in
 * the composer enters at commitComposer, which picks a skill or goes through canSendDraft to
 * submitDraft. At most one background activity is held, and its id returns to 0 before the
 * lifecycle hook ends it.
 */
#include "KorvaneAppCore/assistant/ChatSessionModel.h"

#include "Concurrency/ContinuousClock.h"
#include "Concurrency/GuiThread.h"
#include "Defaults/PreferenceStore.h"
#include "KorvaneAppCore/assistant/ChatSkillQuery.h"
#include "KorvaneClients/assistant/AIPreferences.h"
#include "KorvaneClients/assistant/AssistantTurnStreaming.h"
#include "KorvaneClients/assistant/ChatDataSource.h"
#include "KorvaneCore/assistant/AssistantChatTitle.h"
#include "KorvaneCore/json/TrimmedNonEmpty.h"

#include <algorithm>
#include <mutex>

namespace korvane {

namespace {

// The activities the live lifecycle holds, by id.
struct LiveActivities {
    // Guards both the counter and the set, as one table serves every session in the process.
    std::mutex mutex;
    int lastID = 0;
    std::set<int> held;

    static LiveActivities& shared() {
        static LiveActivities table;
        return table;
    }
};

ChatLocationSharing::Locate unavailableLocate() {
    return []() -> Async<ChatLocationSharing::LocateResult> {
        co_return ChatLocationSharing::LocateResult::unavailable();
    };
}

} // namespace

ChatSessionModel::Lifecycle ChatSessionModel::Lifecycle::live() {
    Lifecycle lifecycle;
    lifecycle.isActive = [] { return true; };
    // The expiry handler is dropped, so an activity from this table never runs out of time; it
    // lasts until it is ended.
    lifecycle.beginBackgroundTask = [](std::function<void()>) {
        auto& table = LiveActivities::shared();
        std::lock_guard lock(table.mutex);
        // Incremented before use: the first id is 1, which keeps 0 free to mean that nothing is
        // held.
        const int id = ++table.lastID;
        table.held.insert(id);
        return ChatBackgroundActivityID{id};
    };
    lifecycle.endBackgroundTask = [](ChatBackgroundActivityID id) {
        auto& table = LiveActivities::shared();
        std::lock_guard lock(table.mutex);
        table.held.erase(id.rawValue);
    };
    return lifecycle;
}

bool ChatSessionModel::Lifecycle::isLiveActivityHeld(ChatBackgroundActivityID id) {
    auto& table = LiveActivities::shared();
    std::lock_guard lock(table.mutex);
    return table.held.contains(id.rawValue);
}

std::shared_ptr<ChatSessionModel> ChatSessionModel::make(Dependencies dependencies) {
    return std::make_shared<ChatSessionModel>(std::move(dependencies), Private{});
}

// Members are initialised in the order the header declares them, not the order of this list.
// attachments_ is declared before service_, so it copies d.service before service_ moves it away;
// swapping the two declarations would hand the store an empty pointer. The preferences and
// defaults are kept as references and must outlive the session.
ChatSessionModel::ChatSessionModel(Dependencies d, Private)
    : contextRefs_(AssistantContextRefData::uniqueCapped(d.startingRefs))
    , startingRefs_(AssistantContextRefData::uniqueCapped(d.startingRefs))
    , attachments_(std::make_shared<ChatAttachmentStore>(
          d.service, d.prepare ? std::move(d.prepare) : ChatAttachmentStore::standardPrepare(),
          ChatAttachmentStore::standardThumbnailSize))
    , photoCards_(std::make_shared<ChatPhotoCardStore>())
    , service_(std::move(d.service))
    , aiPreferences_(d.aiPreferences ? *d.aiPreferences : AIPreferences::shared())
    , aiEnabledOverride_(std::move(d.aiEnabledOverride))
    , lifecycle_(std::move(d.lifecycle))
    , sleep_(std::move(d.sleep))
    , now_(std::move(d.now))
    , defaults_(d.defaults ? *d.defaults : PreferenceStore::standard()) {
    if (!sleep_) {
        sleep_ = [](Clock::Duration duration) { return ContinuousClock::shared().sleep(duration); };
    }
    if (!now_) {
        now_ = [] { return std::chrono::system_clock::now(); };
    }
    // Set in the body because location_ is declared ahead of defaults_ and now_, which the
    // fallback needs. now_ must have received its own default first, or the sharing would be given
    // an empty function.
    location_ = d.location ? std::move(d.location)
                           : std::make_shared<ChatLocationSharing>(defaults_, unavailableLocate(), now_,
                                                                   ContinuousClock::shared());
    // Goes to the field directly, since setMode would write the value just read back to the store.
    mode_.set(AssistantMode::stored(defaults_));
}

ChatSessionModel::~ChatSessionModel() {
    if (turnTask_) {
        turnTask_->cancel();
    }
    // An activity still open here would otherwise stay in the lifecycle's table after the session
    // is gone.
    if (backgroundTask_.rawValue != 0 && lifecycle_.endBackgroundTask) {
        lifecycle_.endBackgroundTask(backgroundTask_);
    }
}

void ChatSessionModel::setMode(AssistantMode mode) {
    if (mode == mode_.get()) {
        return;
    }
    mode_.set(mode);
    try {
        defaults_.setString(AssistantMode::defaultsKey, mode.rawValue());
    } catch (const std::exception&) {
        // The mode still holds for this run; the next launch starts from what was kept.
    }
}

void ChatSessionModel::setQuestionDraft(const std::string& toolCallId, ChatQuestionDraft draft) {
    // An equal draft returns before modify, which tells observers even when the value stays the
    // same. A first draft is always stored, even an empty one, because no entry is found for it.
    if (auto found = questionDrafts().find(toolCallId);
        found != questionDrafts().end() && found->second == draft) {
        return;
    }
    questionDrafts_.modify([&](auto& drafts) { drafts[toolCallId] = std::move(draft); });
}

// ---- gates ----

bool ChatSessionModel::isAIEnabled() const {
    return aiEnabledOverride_ ? aiEnabledOverride_() : aiPreferences_.isEnabled();
}

// Not the plain opposite of isAIEnabled. While the preferences have neither loaded nor failed,
// both answer false: no turn can start, but the chat is not yet shown as blocked.
bool ChatSessionModel::isAITurnedOff() const {
    if (aiEnabledOverride_) {
        return !aiEnabledOverride_();
    }
    if (aiPreferences_.isEnabled()) {
        return false;
    }
    return aiPreferences_.isLoaded() || aiPreferences_.errorMessage().has_value();
}

bool ChatSessionModel::isOutOfCredits() const {
    return credits() && *credits() < 1;
}

// Credits that were never reported do not hold a turn back; a reported 0 does, and 1 is enough.
// The phase is left to canSubmit.
bool ChatSessionModel::mayStartTurn() const {
    return isAIEnabled() && (!credits() || *credits() > 0);
}

bool ChatSessionModel::canSubmit() const {
    return mayStartTurn() && phase() == Phase::idle;
}

// One invoked skill is enough to send a blank draft, but attachments alone are not. A file still
// uploading or failed holds the whole draft back.
bool ChatSessionModel::canSendDraft() const {
    const bool hasText = trimmedNonEmpty(draft()).has_value();
    if (!hasText && invokedSkills().empty()) {
        return false;
    }
    return canSubmit() && !attachments_->isUploading() && !attachments_->hasFailures();
}

// Loading a stored chat does not count as busy, so the send button then rests on canSendDraft,
// which is false outside idle.
bool ChatSessionModel::isBusy() const {
    const Phase current = phase();
    return current == Phase::submitted || current == Phase::streaming;
}

// Stays true after streaming has begun, until the live message has content to show.
bool ChatSessionModel::isAwaitingReply() const {
    const Phase current = phase();
    if (current == Phase::submitted) {
        return true;
    }
    return current == Phase::streaming && (!liveMessage() || !liveMessage()->hasContent());
}

bool ChatSessionModel::isEmptyChat() const {
    return !chatId() && messages().empty() && !liveMessage() && phase() == Phase::idle && !turnError() &&
           !loadError();
}

std::optional<std::string> ChatSessionModel::title() const {
    if (serverTitle()) {
        // A server title that trims to nothing counts as missing and falls through to one made
        // from the messages.
        if (auto trimmed = trimmedNonEmpty(*serverTitle())) {
            return trimmed;
        }
    }
    return AssistantChatTitle::fromMessages(messages());
}

std::map<std::string, AssistantQuestionState> ChatSessionModel::questionStates() const {
    return withTranscript(
        [](const auto& finished, const auto& live) { return AssistantQuestionState::of(finished, live); });
}

std::map<std::string, AssistantChoiceState> ChatSessionModel::choiceStates() const {
    return withTranscript(
        [](const auto& finished, const auto& live) { return AssistantChoiceState::of(finished, live); });
}

bool ChatSessionModel::hasPendingQuestion() const {
    // Kept in a local because questionStates builds a new map at each call, and begin and end must
    // come from the same one.
    const auto states = questionStates();
    return std::any_of(states.begin(), states.end(), [](const auto& entry) {
        return entry.second.kind == AssistantQuestionState::Case::preparing ||
               entry.second.kind == AssistantQuestionState::Case::open;
    });
}

std::string ChatSessionModel::composerPlaceholderKey() const {
    // Asked before the mode, so a pending question wins over plan mode.
    if (hasPendingQuestion()) {
        return "chat.composer.placeholder.questions";
    }
    if (mode() == AssistantMode::Case::plan) {
        return "chat.composer.placeholder.plan";
    }
    return "chat.composer.placeholder";
}

bool ChatSessionModel::showsPlanModeChip() const {
    return mode() == AssistantMode::Case::plan && !isBlocked();
}

// Attached files and references do not count here; only a running turn, text or an invoked skill
// makes the composer not idle.
bool ChatSessionModel::isComposerIdle(bool force) const {
    if (force) {
        return true;
    }
    if (isBusy() || trimmedNonEmpty(draft())) {
        return false;
    }
    return invokedSkills().empty();
}

bool ChatSessionModel::hasComposerAccessories(bool fallback) const {
    if (!contextRefs_.isEmpty() || contextRefs_.lastRejection() || !attachments_->isEmpty() ||
        attachments_->lastRejection() || !invokedSkills().empty() || skillLimitReached() ||
        location_->isActive()) {
        return true;
    }
    return fallback;
}

PictureTurn ChatSessionModel::pictureTurn() const {
    PictureTurn turn;
    if (auto model = selectedImageModel()) {
        turn.modelLabel = model->label;
    }
    // Looks at finished messages only; a photo in the reply still streaming is not considered.
    turn.source = PictureTurn::latestPhotoSource(messages());
    return turn;
}

std::optional<std::string> ChatSessionModel::skillQuery(bool composerHasFocus) const {
    if (!composerHasFocus) {
        return std::nullopt;
    }
    return ChatSkillQuery::query(draft());
}

// ---- model, effort and picture model ----

std::string ChatSessionModel::selectedModelID() const {
    // The pick is checked against the catalog at each read and is not cleared when it is absent.
    // If a refresh drops the picked model the default is used, and the pick applies again once the
    // model is back.
    const auto& offered = models();
    if (const auto& picked = pickedModelID()) {
        if (std::any_of(offered.begin(), offered.end(), [&](const auto& m) { return m.id == *picked; })) {
            return *picked;
        }
    }
    return AssistantModelOption::defaultID(offered);
}

std::optional<AssistantModelOption> ChatSessionModel::selectedModel() const {
    const std::string id = selectedModelID();
    for (const auto& model : models()) {
        if (model.id == id) {
            return model;
        }
    }
    return std::nullopt;
}

std::optional<AssistantEffort> ChatSessionModel::selectedEffort() const {
    const auto model = selectedModel();
    // No model matches while the catalog is empty, and the effort is then medium whatever was
    // picked.
    if (!model) {
        return AssistantEffort::medium;
    }
    if (const auto& picked = pickedEffort()) {
        if (std::any_of(model->efforts.begin(), model->efforts.end(),
                        [&](const auto& option) { return option.effort == *picked; })) {
            return *picked;
        }
    }
    return model->defaultEffort();
}

std::optional<AssistantImageModelOption> ChatSessionModel::selectedImageModel() const {
    return AssistantImageModelOption::resolve(pickedImageModelID(), imageModels());
}

std::optional<std::string> ChatSessionModel::selectedImageModelID() const {
    if (auto model = selectedImageModel()) {
        return model->id;
    }
    return std::nullopt;
}

bool ChatSessionModel::usesDefaultImageModel() const {
    const auto model = selectedImageModel();
    // No picture model at all counts as the default, which customImageModelLabel relies on.
    if (!model) {
        return true;
    }
    const auto fallback = AssistantImageModelOption::defaultOption(imageModels());
    return fallback && fallback->id == model->id;
}

std::optional<std::string> ChatSessionModel::customImageModelLabel() const {
    if (usesDefaultImageModel()) {
        return std::nullopt;
    }
    // The optional has a value here, because usesDefaultImageModel answers true when no model is
    // selected.
    return selectedImageModel()->label;
}

bool ChatSessionModel::hasCustomModelSettings() const {
    const auto model = selectedModel();
    if (!model) {
        return false;
    }
    // Compares the resolved choice, so picking the default model by hand does not count as a
    // custom setting.
    if (model->id != AssistantModelOption::defaultID(models())) {
        return true;
    }
    return selectedEffort() != model->defaultEffort();
}

// Leaves the picture model alone; resetImageModel clears that one.
void ChatSessionModel::resetModelSettings() {
    pickedModelID_.set(std::nullopt);
    pickedEffort_.set(std::nullopt);
}

// ---- skills ----

bool ChatSessionModel::addSkill(const AssistantSkillOption& skill) {
    const auto& invoked = invokedSkills();
    // Checked before the limit: with five skills invoked, adding one of them again succeeds, while
    // a sixth is refused and raises the limit flag.
    if (std::any_of(invoked.begin(), invoked.end(), [&](const auto& s) { return s.id == skill.id; })) {
        return true;
    }
    if (invoked.size() >= skillLimit) {
        skillLimitReached_.set(true);
        return false;
    }
    auto next = invoked;
    next.push_back(skill);
    invokedSkills_.set(std::move(next));
    skillLimitReached_.set(false);
    return true;
}

void ChatSessionModel::pickSkill(const AssistantSkillOption& skill) {
    // The typed token leaves the draft only when the skill is in the list. A refused skill keeps
    // its token, and one already invoked still has it removed.
    if (addSkill(skill) && ChatSkillQuery::tokenStart(draft())) {
        draft_.set(ChatSkillQuery::removingToken(draft()));
    }
}

void ChatSessionModel::removeSkill(std::int64_t id) {
    invokedSkills_.modify([id](auto& skills) {
        std::erase_if(skills, [id](const AssistantSkillOption& skill) { return skill.id == id; });
    });
    skillLimitReached_.set(false);
}

void ChatSessionModel::commitComposer(const std::optional<std::string>& query) {
    if (query) {
        const auto matching = ChatSkillQuery::filter(skills(), *query);
        if (!matching.empty()) {
            pickSkill(matching.front());
        }
        // An open query never sends: when no skill matches, Return does nothing and the draft
        // stays.
        return;
    }
    if (canSendDraft()) {
        submitDraft();
    }
}

void ChatSessionModel::requestPhotoCards(const std::vector<std::int64_t>& ids) {
    // The source is held weakly, so once it is gone, or before one is connected, the request is
    // dropped.
    if (auto source = chatSource_.lock()) {
        photoCards_->request(ids, source);
    }
}

// ---- background activity ----

void ChatSessionModel::beginBackgroundActivity() {
    if (backgroundTask_.rawValue != 0 || !lifecycle_.beginBackgroundTask) {
        return;
    }
    backgroundTimeExpired_ = false;
    // The handler holds the session weakly, so a lifecycle that keeps it does not keep the session
    // alive.
    backgroundTask_ = lifecycle_.beginBackgroundTask([weak = weak_from_this()] {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        // Set before the activity ends, to tell an expiry from an ordinary end.
        self->backgroundTimeExpired_ = true;
        self->endBackgroundActivity();
    });
}

void ChatSessionModel::endBackgroundActivity() {
    if (backgroundTask_.rawValue == 0) {
        return;
    }
    // The id is cleared before the hook runs, so a call that comes back in from the hook finds 0
    // and returns instead of ending the same activity twice.
    const auto held = std::exchange(backgroundTask_, ChatBackgroundActivityID{});
    if (lifecycle_.endBackgroundTask) {
        lifecycle_.endBackgroundTask(held);
    }
}

} // namespace korvane
