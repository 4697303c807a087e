/*
 * Checks what a chat session reports between and around turns: whether the draft can be sent,
 * which skills, models and mode are in force, and what title is shown. The cases set fields of the
 * fixture's data source, let `connect` load them, then change the session and read the derived
 * values back. Where a value depends on something outside the session, such as the assistant
 * switch or the stored defaults, the case changes that and asks again. Cases that need other
 * dependencies shut the fixture's session down and put a new one in its place, so that the fixture
 * still cleans up the current one.
 */
#include "ChatSessionTesting.h"
#include "Observation/ObservationTracking.h"

#include <filesystem>

using namespace korvane;
using namespace korvane::chatsession;

namespace {

// Builds a catalog entry in which just the id, the offered efforts and the default mark differ,
// since those are what the selection rules depend on. The label is the same for every model made
// here, so a case must tell models apart by id.
AssistantModelOption model(std::string id, std::vector<AssistantEffortOption> efforts,
                           bool isDefault = false) {
    return {std::move(id), "Model", isDefault, std::move(efforts), "openai"};
}

} // namespace

// Credits have three states that matter: unknown, zero and positive. Before `connect` they are
// unknown, and a session that does not know its balance must let the user send.
TEST_F(ChatSessionTest, CreditsOfZeroBlockAndUnknownCreditsBlockNothing) {
    session->setDraft("hello");
    EXPECT_EQ(session->credits(), std::nullopt);
    EXPECT_TRUE(session->canSubmit());
    EXPECT_FALSE(session->isBlocked());

    // The balance has to be set before connecting, because the data source answers from this field
    // at the moment it is asked.
    source->balance = 0;
    connect();
    EXPECT_EQ(session->credits(), 0);
    EXPECT_FALSE(session->canSubmit());
    EXPECT_FALSE(session->canSendDraft());
    EXPECT_TRUE(session->isBlocked());
    EXPECT_TRUE(session->isOutOfCredits());
    EXPECT_FALSE(session->isAITurnedOff());
    // Submitting while blocked must be harmless: no turn starts and the text stays in the
    // composer, so the user loses nothing.
    session->submitDraft();
    EXPECT_TRUE(service->turns.empty());
    EXPECT_EQ(session->draft(), "hello");
}

// Two sources can decide whether the assistant is on. The override is asked anew on each check, so
// flipping `aiOn` shows at once without telling the session; without an override the loaded
// preference counts.
TEST_F(ChatSessionTest, TheAssistantSwitchDecidesThroughTheOverrideOrTheLoadedPreference) {
    // The override alone decides.
    aiOn = false;
    EXPECT_TRUE(session->isBlocked());
    EXPECT_FALSE(session->canSubmit());
    aiOn = true;
    EXPECT_FALSE(session->isBlocked());
    EXPECT_TRUE(session->canSubmit());

    // Without one: off but not loaded yet (and no error) is not blocked, yet nothing can be sent.
    session->shutdown();
    // Passing false leaves the override unset, which makes the session fall back to `preferences`,
    // at this point not loaded.
    session = ChatSessionModel::make(dependencies(false));
    EXPECT_FALSE(session->isBlocked());
    EXPECT_FALSE(session->canSubmit());

    SwitchClient client;
    // A failed load turns "not known yet" into blocked: the recorded error is what separates this
    // state from the one before it.
    client.fails = true;
    loop.run(preferences.load(client));
    ASSERT_TRUE(preferences.errorMessage());
    EXPECT_TRUE(session->isBlocked());

    // A later successful load lifts the block. `enabled` must be set as well, since the client
    // starts with the switch off and a loaded "off" would not let the draft through.
    client.fails = false;
    client.enabled = true;
    loop.run(preferences.load(client));
    EXPECT_TRUE(preferences.isLoaded());
    EXPECT_FALSE(session->isBlocked());
    EXPECT_TRUE(session->canSubmit());
    EXPECT_TRUE(session->isAIEnabled());
}

// The upload gate starts closed, so the file stays in the uploading state for as long as the case
// needs. The draft has text and would be sendable without the file.
TEST_F(ChatSessionTest, AnUploadingOrFailedFileHoldsTheDraftBackAndItsEndIsObserved) {
    session->setDraft("look at this");
    // No value returned means the file was accepted; a value would be the reason for refusing it.
    ASSERT_EQ(session->attachments().add("%PDF-1.4 body", "a.pdf", "application/pdf"), std::nullopt);
    loop.runUntilIdle();
    ASSERT_TRUE(session->attachments().isUploading());
    EXPECT_FALSE(session->canSendDraft());
    EXPECT_TRUE(session->isSendButtonEnabled() == false);

    int runs = 0;
    // The first function is run to record what `canSendDraft` reads, and the second runs when
    // something it read changes. Its result is dropped because just the reads matter here.
    withObservationTracking([&] { session->canSendDraft(); }, [&] { ++runs; });
    session->setDraft("look at this"); // an equal write tells nobody
    EXPECT_EQ(runs, 0);

    // Opening the gate lets the upload finish. The end of the upload must reach the observer
    // although nobody touched the draft, or a send button would stay disabled.
    service->uploadGate->open();
    ASSERT_TRUE(loop.runUntil([&] { return !session->attachments().isUploading(); }));
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(session->canSendDraft());
}

// White space alone is not a message, but an invoked skill is enough to send, since its command
// becomes the text of the turn.
TEST_F(ChatSessionTest, ABlankDraftNeedsASkillAndASixthSkillIsRefused) {
    session->setDraft(" \n\t ");
    EXPECT_FALSE(session->canSendDraft());
    ASSERT_TRUE(session->addSkill(skill(1, "a")));
    EXPECT_TRUE(session->canSendDraft());

    // Ids 2 to 5 join id 1, which fills the five places. The refusal of id 6 is what raises the
    // limit flag, not the filling of the fifth place alone as far as this case asks.
    for (int id = 2; id <= 5; ++id) {
        ASSERT_TRUE(session->addSkill(skill(id, "s" + std::to_string(id))));
    }
    EXPECT_FALSE(session->addSkill(skill(6, "six")));
    EXPECT_TRUE(session->skillLimitReached());
    // Id 3 is already invoked, so the call succeeds without adding a second entry: the count stays
    // at five even though the list is full.
    EXPECT_TRUE(session->addSkill(skill(3, "s3")));
    EXPECT_TRUE(session->skillLimitReached()) << "an invoked skill leaves the flag as it was";
    EXPECT_EQ(session->invokedSkills().size(), 5u);

    // Removing an id that is not invoked still tells of the list, and clears the flag.
    bool told = false;
    withObservationTracking([&] { session->invokedSkills(); }, [&] { told = true; });
    // Id 99 was not in the list, so the five skills stay, yet observers are told and the flag goes
    // down.
    session->removeSkill(99);
    EXPECT_TRUE(told);
    EXPECT_FALSE(session->skillLimitReached());
    // Taking out id 2 leaves four skills, so id 6, refused before, now fits as the fifth.
    session->removeSkill(2);
    EXPECT_TRUE(session->addSkill(skill(6, "six")));
    EXPECT_FALSE(session->skillLimitReached());
}

// Typing a slash and the start of a skill's name gives a query; committing it invokes the matching
// skill in place of sending the draft.
TEST_F(ChatSessionTest, PickingASkillFromTheQueryTakesTheTokenOutOfTheDraft) {
    source->skillList = std::vector{skill(7, "summarize"), skill(8, "caption")};
    connect();
    session->setDraft("please /sum");
    // The query is the token without its slash: "please /sum" gives "sum". With false as the
    // argument the same draft gives no query.
    EXPECT_EQ(session->skillQuery(true), "sum");
    EXPECT_EQ(session->skillQuery(false), std::nullopt);
    // "sum" matches "summarize" and not "caption". The token "/sum" is cut out while the words
    // before it stay, with their trailing space.
    session->commitComposer(session->skillQuery(true));
    EXPECT_EQ(session->invokedSkills(), std::vector{skill(7, "summarize")});
    EXPECT_EQ(session->draft(), "please ");
    // A query nothing matches does nothing.
    session->setDraft("/zzz");
    session->commitComposer(std::string("zzz"));
    EXPECT_EQ(session->invokedSkills().size(), 1u);
    EXPECT_TRUE(service->turns.empty());
}

// A picked effort is a wish that is checked against the selected model at each read: if the model
// offers it, it is used; if not, the model's marked effort is used, and without a marked one,
// medium.
TEST_F(ChatSessionTest, TheEffortFollowsThePickWhileTheModelOffersIt) {
    const AssistantEffortOption low{AssistantEffort::low, false};
    const AssistantEffortOption high{AssistantEffort::high, true};
    // No model at all: medium.
    EXPECT_EQ(session->selectedModel(), std::nullopt);
    EXPECT_EQ(session->selectedEffort(), AssistantEffort::medium);
    EXPECT_FALSE(session->hasCustomModelSettings());

    // The three models cover the cases: "a" offers low and high with high marked, "b" offers low
    // with no mark, and "c" offers nothing.
    source->modelList = std::vector{model("a", {low, high}, true), model("b", {low}), model("c", {})};
    connect();
    EXPECT_EQ(session->selectedModelID(), "a");
    EXPECT_EQ(session->selectedEffort(), AssistantEffort::high);
    EXPECT_FALSE(session->hasCustomModelSettings());
    EXPECT_FALSE(session->isModelChoiceLocked());

    session->setSelectedEffort(AssistantEffort::low);
    EXPECT_EQ(session->selectedEffort(), AssistantEffort::low);
    EXPECT_TRUE(session->hasCustomModelSettings());

    // The low picked under "a" carries over, because "b" offers it too. Changing the model does
    // not drop the effort picked.
    session->setSelectedModelID("b");
    EXPECT_EQ(session->selectedEffort(), AssistantEffort::low);
    session->setSelectedEffort(AssistantEffort::high);
    EXPECT_EQ(session->selectedEffort(), AssistantEffort::medium)
        << "b does not offer high: none marked, medium";
    session->setSelectedModelID("c");
    EXPECT_EQ(session->selectedEffort(), AssistantEffort::medium) << "a model without efforts";

    // An id missing from the catalog falls back to the default model "a" for use, but the pick
    // itself is kept as "gone". `selectedModelID` and `pickedModelID` may therefore differ.
    session->setSelectedModelID("gone");
    EXPECT_EQ(session->selectedModelID(), "a");
    EXPECT_EQ(session->pickedModelID(), "gone");
    session->resetModelSettings();
    EXPECT_EQ(session->pickedModelID(), std::nullopt);
    EXPECT_EQ(session->pickedEffort(), std::nullopt);
}

// The picture model follows the same rule as the chat model: the pick is kept apart from the
// selection, and the selection must be in the catalog.
TEST_F(ChatSessionTest, APictureModelPickFallsBackToTheDefaultWhenNoLongerOffered) {
    source->imageModelList =
        std::vector<AssistantImageModelOption>{{"i1", "One", "openai", false}, {"i2", "Two", "google", true}};
    connect();
    // "i2" is selected through its default mark, not its place; it is the second entry. A default
    // has no custom label.
    EXPECT_EQ(session->selectedImageModelID(), "i2");
    EXPECT_TRUE(session->usesDefaultImageModel());
    EXPECT_EQ(session->customImageModelLabel(), std::nullopt);
    EXPECT_TRUE(session->hasImageModelChoice());
    session->setSelectedImageModelID("i1");
    EXPECT_EQ(session->customImageModelLabel(), "One");
    EXPECT_EQ(session->pictureTurn().modelLabel, "One");
    // The pick "gone" is not offered, so the selection returns to "i2" rather than staying at the
    // "i1" picked before.
    session->setSelectedImageModelID("gone");
    EXPECT_EQ(session->selectedImageModelID(), "i2");
    session->resetImageModel();
    EXPECT_EQ(session->pickedImageModelID(), std::nullopt);
}

// The mode outlives a session through the preference store. The store's file does not exist until
// something is written, which lets the case detect a needless write.
TEST_F(ChatSessionTest, TheModeIsKeptOnlyWhenItChanges) {
    const auto file = defaults.file();
    // A session with nothing stored starts in edit mode, so this sets an equal value.
    session->setMode(AssistantMode::Case::edit);
    EXPECT_FALSE(std::filesystem::exists(file)) << "setting the current mode writes nothing";
    EXPECT_EQ(session->composerPlaceholderKey(), "chat.composer.placeholder");

    session->setMode(AssistantMode::Case::plan);
    EXPECT_EQ(defaults.stringValue("assistantMode"), "plan");
    EXPECT_EQ(session->composerPlaceholderKey(), "chat.composer.placeholder.plan");
    EXPECT_TRUE(session->showsPlanModeChip());
    // The chip needs both plan mode and an assistant that is on. The mode itself stays plan while
    // the switch is off.
    aiOn = false;
    EXPECT_FALSE(session->showsPlanModeChip());

    // A second session on the same store picks up the kept mode. It is a local one that the
    // fixture does not know, so the case must shut it down itself.
    auto next = ChatSessionModel::make(dependencies());
    EXPECT_EQ(next->mode(), AssistantMode::Case::plan);
    next->setMode(AssistantMode::Case::edit);
    EXPECT_EQ(defaults.stringValue("assistantMode"), "edit");
    next->shutdown();
}

// Until the server names the chat, the title comes from the first message. The waiting row depends
// on visible content, not on whether events have started to arrive.
TEST_F(ChatSessionTest, TheTitleAndTheWaitingRowFollowTheTranscript) {
    connect();
    EXPECT_TRUE(session->isEmptyChat());
    EXPECT_EQ(session->title(), std::nullopt);
    sendDraft("Where   is the\nlight?");
    // Runs of white space, line breaks included, become one space each.
    EXPECT_EQ(session->title(), "Where is the light?");
    EXPECT_FALSE(session->isEmptyChat());
    EXPECT_TRUE(session->isAwaitingReply());

    play(0, {Event::Started{"r1", std::nullopt}});
    EXPECT_EQ(session->phase(), Phase::streaming);
    EXPECT_TRUE(session->isAwaitingReply()) << "a live message without content";
    // `reply` with empty text makes a message without parts, so even a snapshot leaves the session
    // waiting. The first text, "It", ends the wait.
    play(0, {Event::Snapshot{reply("r1", "")}});
    EXPECT_TRUE(session->isAwaitingReply());
    play(0, {Event::Snapshot{reply("r1", "It")}});
    EXPECT_FALSE(session->isAwaitingReply());
    finish(0, reply("r1", "It is golden.", chatMetadata("chat-1")));
    EXPECT_EQ(session->chatId(), "chat-1");

    // A server title of white space gives way to the derived one.
    loop.run(session->renameChat("chat-1", "  \n "));
    EXPECT_EQ(session->serverTitle(), std::nullopt);
    EXPECT_EQ(session->title(), "Where is the light?");
    // The data source hands back the title exactly as it was given, so the trimming seen here is
    // the session's own work.
    loop.run(session->renameChat("chat-1", " Evening light "));
    EXPECT_EQ(session->title(), "Evening light");
}

// The other cases use the fixture's recorded lifecycle; this one uses the real one, whose table is
// shared by the whole process.
TEST_F(ChatSessionTest, TheLiveLifecycleHandsOutIdsOfAProcessWideTable) {
    const auto live = ChatSessionModel::Lifecycle::live();
    EXPECT_TRUE(live.isActive());
    const ChatBackgroundActivityID first = live.beginBackgroundTask([] {});
    const ChatBackgroundActivityID second = live.beginBackgroundTask([] {});
    // The first id is compared with "at least 1" because other users of the table may have taken
    // numbers before. The second must follow directly, as nothing begins an activity in between.
    EXPECT_GE(first.rawValue, 1);
    EXPECT_EQ(second.rawValue, first.rawValue + 1);
    EXPECT_TRUE(ChatSessionModel::Lifecycle::isLiveActivityHeld(first));
    live.endBackgroundTask(first);
    EXPECT_FALSE(ChatSessionModel::Lifecycle::isLiveActivityHeld(first));
    live.endBackgroundTask(ChatBackgroundActivityID{-5}); // unknown: nothing happens
    EXPECT_TRUE(ChatSessionModel::Lifecycle::isLiveActivityHeld(second));
    // The table outlives the case, so the second activity has to be given back too.
    live.endBackgroundTask(second);
}

// The recorded lifecycle numbers activities from 1, and a raw value of 0 means that none is held.
// The id that ends must be the one that began.
TEST_F(ChatSessionTest, AnActivityIsHeldFromTheTurnsStartToItsEnd) {
    sendDraft("hi");
    EXPECT_EQ(begun, std::vector{1});
    EXPECT_EQ(session->backgroundTask().rawValue, 1);
    finish(0, reply("r", "done"));
    EXPECT_EQ(ended, std::vector{1});
    EXPECT_EQ(session->backgroundTask().rawValue, 0);
}

// The starting references belong to the session and the composer gets them as its contents, so
// clearing the composer must leave the session's own list intact.
TEST_F(ChatSessionTest, StartingRefsAreCappedAndComeBackWithANewChat) {
    std::vector<AssistantContextRefData> refs;
    for (int id = 1; id <= 8; ++id) {
        refs.push_back(photoRef(id));
    }
    // Photo 1 now stands in the list twice, so nine entries go in and six come out.
    refs.insert(refs.begin(), photoRef(1));
    auto d = dependencies();
    d.startingRefs = refs;
    session->shutdown();
    session = ChatSessionModel::make(std::move(d));
    ASSERT_EQ(session->startingRefs().size(), 6u);
    EXPECT_EQ(session->contextRefs().refs(), session->startingRefs());
    EXPECT_TRUE(session->hasComposerAccessories(false));

    // All three parts of the composer are changed first, so that the new chat has something to
    // undo: references return to the starting set, while text and skills go away.
    session->contextRefs().clear();
    session->setDraft("text");
    session->addSkill(skill(1, "a"));
    session->startNewChat();
    EXPECT_EQ(session->contextRefs().refs(), session->startingRefs());
    EXPECT_EQ(session->draft(), "");
    EXPECT_TRUE(session->invokedSkills().empty());
}

// A data source may also be the client that keeps the switch. The session loads the preference
// from it during `connect`, but just when no override is there to decide.
TEST_F(ChatSessionTest, ConnectLoadsTheSwitchWhenTheDataSourceKeepsItAndNoOverrideDecides) {
    auto both = std::make_shared<StoredChatsWithSwitch>();
    both->enabled = true;
    loop.run(session->connect(both));
    EXPECT_FALSE(preferences.isLoaded()) << "an override decides alone";

    session->shutdown();
    session = ChatSessionModel::make(dependencies(false));
    // The fixture's plain data source has no switch, so connecting to it leaves the preference
    // unloaded; connecting the same session again to one that has it loads it.
    loop.run(session->connect(source));
    EXPECT_FALSE(preferences.isLoaded()) << "a data source that does not keep the switch";
    loop.run(session->connect(both));
    EXPECT_TRUE(preferences.isLoaded());
    EXPECT_TRUE(session->isAIEnabled());
    EXPECT_FALSE(session->isBlocked());
}
