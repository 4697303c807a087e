/*
 * Joins the assistant's chat session, its saved chats, its home and the sidebar's chat list for
 * the account in use. Control enters through sidebar hooks, observing loops and direct calls; each
 * starts a task on the GUI thread, which `keep` stores so that `close` and `waitForTasks` can
 * await it. Long work holds the session, history or home strongly but the store weakly, and after
 * a wait it returns to the GUI thread and looks for cancellation or a vanished store before
 * writing. A change of account runs `tearDown`, puts a fresh conversation and home in place and
 * only then observes again, because the loops are bound to the models they were started with.
 * After `close` the loads and loops no longer start.
 */
#include "KorvaneApp/Assistant/TobrinStore.h"

#include "Concurrency/CancellationError.h"
#include "Concurrency/ContinuousClock.h"
#include "Concurrency/GuiThread.h"
#include "Defaults/PreferenceStore.h"
#include "KorvaneApp/Assistant/TobrinChatDataSource.h"
#include "KorvaneApp/Assistant/TobrinEntityTexts.h"
#include "KorvaneApp/Assistant/TobrinHandoffTray.h"
#include "KorvaneAppCore/assistant/ChatHistoryModel.h"
#include "KorvaneAppCore/assistant/ChatLibraryItems.h"
#include "KorvaneAppCore/assistant/ChatSessionModel.h"
#include "KorvaneAppCore/assistant/TobrinTexts.h"
#include "KorvaneClients/assistant/AIPreferences.h"
#include "KorvaneClients/assistant/AssistantAPIService.h"
#include "KorvaneClients/assistant/ChatDataSource.h"
#include "KorvaneClients/service/NetworkError.h"
#include "KorvaneClients/service/NetworkService.h"
#include "KorvaneGraphQL/operations/queries/DesktopTobrinJourneyQuery.h"
#include "KorvaneGraphQL/operations/queries/DesktopTobrinPhotoQuery.h"
#include "KorvaneGraphQL/operations/queries/DesktopTobrinSpotQuery.h"
#include "KorvaneGraphQL/operations/queries/DesktopTobrinVideoQuery.h"
#include "KorvaneHome/text/WhiteSpace.h"

#include <algorithm>
#include <limits>

namespace korvane {

TobrinConversation TobrinConversation::make(const std::shared_ptr<NetworkService>& network,
                                            PreferenceStore* defaults, ChatLocationSharing::Locate locate,
                                            Clock* turnClock) {
    // A shared pointer to this struct becomes the stack's `keepAlive`; as a `shared_ptr<void>` it
    // still destroys the struct properly, without the header having to know the type.
    struct Parts {
        std::shared_ptr<AssistantAPIService> service;
    };
    auto parts = std::make_shared<Parts>();
    parts->service = AssistantAPIService::make({.clock = turnClock});
    PreferenceStore& suite = defaults ? *defaults : PreferenceStore::standard();

    ChatSessionModel::Dependencies dependencies;
    dependencies.service = parts->service;
    // The application's one switch: the settings' consent turns it on, and the session must see it.
    dependencies.aiPreferences = &AIPreferences::shared();
    dependencies.defaults = &suite;
    dependencies.location = std::make_shared<ChatLocationSharing>(
        suite, std::move(locate), [] { return std::chrono::system_clock::now(); }, ContinuousClock::shared());
    TobrinConversation out;
    out.session = ChatSessionModel::make(std::move(dependencies));
    out.chatSource = std::make_shared<TobrinChatDataSource>(network);
    // Weak, because the history and the session sit side by side in one stack: the history's
    // callback must not prolong the life of a session that has been dropped.
    std::weak_ptr<ChatSessionModel> weakSession = out.session;
    out.history =
        std::make_shared<ChatHistoryModel>(out.chatSource, [weakSession](std::string id) -> Async<void> {
            auto session = weakSession.lock();
            if (!session) {
                // With the session gone the deletion ends in an error, so that it cannot pass for
                // done.
                throw NetworkError::noData();
            }
            // The locked pointer lives in the coroutine's frame, so the session stays alive until
            // its deletion has ended.
            co_await session->deleteChat(std::move(id));
        });
    out.keepAlive = parts;
    return out;
}

// The hooks and loops are installed here and not in the constructor: they need `weak_from_this`,
// which yields an empty pointer until a `shared_ptr` owns the store.
std::shared_ptr<TobrinStore> TobrinStore::make(Dependencies dependencies) {
    GuiThread::assertIsolated();
    // Read before the dependencies are moved into the store.
    const bool signedIn = dependencies.signedIn;
    auto store = std::make_shared<TobrinStore>(std::move(dependencies), Private{});
    store->installChatHooks();
    store->startObserving();
    if (signedIn) {
        store->bootstrap();
    }
    return store;
}

// Members are initialised in the order of their declaration, so `network_` and `makeConversation_`
// must stay declared before `conversation_`, whose initialiser calls the one with the other.
TobrinStore::TobrinStore(Dependencies dependencies, Private)
    : network_(std::move(dependencies.network))
    , chats_(std::move(dependencies.chats))
    , handoff_(std::move(dependencies.handoff))
    , clearHandoff_(std::move(dependencies.clearHandoff))
    , makeConversation_(std::move(dependencies.makeConversation))
    , signedIn_(dependencies.signedIn)
    , conversation_(makeConversation_(network_))
    , home_(std::make_shared<TobrinHomeModel>()) {}

TobrinStore::~TobrinStore() {
    for (Observing& observer : observers_) {
        observer.cancel();
    }
}

std::vector<TobrinSuggestion> TobrinStore::suggestions() const {
    return TobrinSuggestion::suggestions(home().photos(), home().journeys(),
                                         [](std::string_view key) { return TobrinTexts::text(key); });
}

void TobrinStore::keep(Task<void> task) {
    // Finished tasks are dropped at each addition, which keeps the list from growing over a long
    // run.
    std::erase_if(running_, [](const Task<void>& t) { return t.isFinished(); });
    running_.push_back(std::move(task));
}

// The store owns the sidebar model and the model owns these hooks, so a strong capture would close
// a cycle and neither would be freed. The rename and delete hooks just record a request; the
// change itself is made by `renameChat` and `deleteChat`.
void TobrinStore::installChatHooks() {
    std::weak_ptr<TobrinStore> weak = weak_from_this();
    chats_->open = [weak](const std::optional<std::string>& id) {
        if (auto self = weak.lock()) {
            self->openChat(id);
        }
    };
    chats_->loadMore = [weak] {
        if (auto self = weak.lock()) {
            self->loadMoreChats();
        }
    };
    chats_->rename = [weak](const SidebarChatsModel::Entry& entry) {
        if (auto self = weak.lock()) {
            self->renameRequest_.set(entry);
        }
    };
    chats_->delete_ = [weak](const SidebarChatsModel::Entry& entry) {
        if (auto self = weak.lock()) {
            self->deleteRequest_.set(entry);
        }
    };
}

// Replaces the loops with new ones bound to the present conversation. It has to run again after
// `conversation_` is replaced, since the loops hold that conversation's session and history and
// would otherwise go on following the old ones.
void TobrinStore::startObserving() {
    for (Observing& observer : observers_) {
        observer.cancel();
    }
    observers_.clear();
    if (closed_) {
        return;
    }
    std::weak_ptr<TobrinStore> weak = weak_from_this();
    const std::shared_ptr<ChatSessionModel> session = sessionPtr();
    const std::shared_ptr<ChatHistoryModel> history = conversation_.get().history;
    const std::weak_ptr<ChatSessionModel> weakSession = session;
    const std::weak_ptr<ChatHistoryModel> weakHistory = history;

    // A new revision of the saved chats reloads them; the first run loads them.
    observers_.emplace_back([weak, weakSession] {
        GuiThread::assertIsolated();
        auto session = weakSession.lock();
        if (!session) {
            return;
        }
        (void)session->historyRevision();
        // The revision's value is of no use here; reading it is what makes the loop run again when
        // it changes.
        if (auto self = weak.lock()) {
            self->reloadHistory();
        }
    });
    // The sidebar's list follows the history's. Written without reading the sidebar back: an
    // equal write tells nobody, and reading it would wake this loop on every other write.
    observers_.emplace_back([weak, weakHistory] {
        GuiThread::assertIsolated();
        auto self = weak.lock();
        auto history = weakHistory.lock();
        if (!self || !history) {
            return;
        }
        self->writeSidebarEntries(*history);
        // No further page is offered while one is loading, so the sidebar does not ask for the
        // same page twice.
        self->chats_->setCanLoadMore(history->hasNextPage() && !history->isLoadingNextPage());
    });
    // The chat marked in the sidebar: the open one, else the one asked for.
    observers_.emplace_back([weak, weakSession] {
        GuiThread::assertIsolated();
        auto self = weak.lock();
        auto session = weakSession.lock();
        if (!self || !session) {
            return;
        }
        std::optional<std::string> open = session->chatId();
        // While chat "a" is still loading into a new session, `chatId` is empty and the requested
        // "a" is marked; once the session has an id of its own, that one wins.
        self->chats_->setOpenChatID(open ? open : self->requestedChatID());
    });
    observers_.emplace_back([weak] {
        GuiThread::assertIsolated();
        if (auto self = weak.lock()) {
            self->takeHandoff();
        }
    });
}

void TobrinStore::takeHandoff() {
    // Calling `handoff_` inside the observing loop is also what subscribes the loop to later
    // hand-offs. Clearing the hand-off runs the loop again, and it then stops here.
    if (!handoff_ || !handoff_()) {
        return;
    }
    std::weak_ptr<TobrinStore> weak = weak_from_this();
    // Taken in a later turn, so that of hand-offs set one after the other only the last is taken.
    keep(spawn(GuiThread::executor(), [weak]() -> Async<void> {
        auto self = weak.lock();
        if (!self || self->closed_ || !self->handoff_) {
            co_return;
        }
        // Read again instead of carried over from the loop. If A and then B are set before the
        // first task runs, that task takes B and clears it, and a second task finds nothing.
        std::optional<TobrinHandoff> handoff = self->handoff_();
        if (!handoff) {
            co_return;
        }
        // Cleared before it is accepted, so that another task already waiting cannot take the same
        // hand-off again.
        if (self->clearHandoff_) {
            self->clearHandoff_();
        }
        self->acceptHandoff(*handoff);
    }));
}

// Starts a new chat from the hand-off at once, with id-only references and a general draft, then
// lets `followHandoff` fill in what needs a file read or a query.
void TobrinStore::acceptHandoff(const TobrinHandoff& handoff) {
    const TobrinHandoffTray tray(handoff);
    requestedChatID_.set(std::nullopt);
    // An opening still under way would otherwise bring its saved chat into the session after the
    // new chat has begun.
    openTask_.cancel();
    ChatSessionModel& chat = session();
    chat.startNewChat();
    chat.contextRefs().setRefs(tray.refs);
    if (tray.spotID) {
        chat.setDraft(std::string(spotDraft));
    }
    // The previous hand-off's follow-up works on the same session, so left running it could put
    // its files or prompt into this new chat.
    handoffTask_.cancel();
    handoffTask_ = spawn(GuiThread::executor(),
                         [weak = weak_from_this(), session = sessionPtr(), files = tray.files,
                          spotID = tray.spotID, refs = tray.refs]() mutable -> Async<void> {
                             co_await followHandoff(std::move(weak), std::move(session), std::move(files),
                                                    std::move(spotID), std::move(refs));
                         });
    // The member is for cancelling this follow-up when the next one starts; the kept copy is for
    // waiting until it has ended.
    keep(handoffTask_);
}

// Works in three steps, one after the other: files, the spot's name, then each reference. It is
// static and takes its arguments by value, so nothing in it depends on the store outliving a wait.
Async<void> TobrinStore::followHandoff(std::weak_ptr<TobrinStore> weak,
                                       std::shared_ptr<ChatSessionModel> session,
                                       std::vector<std::string> files, std::optional<std::string> spotID,
                                       std::vector<AssistantContextRefData> refs) {
    if (!files.empty()) {
        const auto read = co_await TobrinHandoffTray::readFiles(files);
        co_await switchTo(GuiThread::executor());
        // Checked after the switch and before the attachments are touched: a newer hand-off may
        // have started another chat during the read.
        if (isCancelled()) {
            co_return;
        }
        auto self = weak.lock();
        // Of three files with one unreadable, two come back: the notice appears and the two are
        // still offered.
        if (self && read.size() < files.size()) {
            self->notice_.set(std::string(unreadFiles));
        }
        // The files are offered even when the store is gone; the store is needed only for the
        // notice. A refusal is set second and so replaces the notice about unread files.
        if (const auto refusal = TobrinHandoffTray::offer(read, session->attachments()); refusal && self) {
            self->notice_.set(attachmentRejectionText(*refusal));
        }
    }
    if (spotID) {
        std::optional<std::string> name;
        std::shared_ptr<NetworkService> network;
        // The store is locked just long enough to copy the network pointer, so the query does not
        // keep it alive.
        if (auto self = weak.lock()) {
            network = self->network_;
        }
        if (network) {
            try {
                const auto data = co_await network->fetch(KorvaneAPI::DesktopTobrinSpotQuery(*spotID),
                                                          GraphQLCachePolicy::networkOnly, true);
                if (const auto spot = data.spot()) {
                    name = spot->name();
                }
            } catch (const CancellationError&) {
                co_return;
            } catch (...) {
                // The draft keeps the general spot prompt.
            }
        }
        co_await switchTo(GuiThread::executor());
        // The draft is replaced only while it still is the text `acceptHandoff` put there; once
        // the user has edited it during the query, their words stay.
        if (isCancelled() || session->draft() != spotDraft) {
            co_return;
        }
        session->setDraft(TobrinHandoffTray::spotPrompt(name));
    }
    for (AssistantContextRefData& ref : refs) {
        // Looked at before each reference, so a cancelled hand-off starts no further queries.
        if (isCancelled() || weak.expired()) {
            co_return;
        }
        co_await enrichRef(weak, session, std::move(ref));
        // `enrichRef` can return before its own switch back, for instance when a query fails, so
        // the thread is set again before the next round.
        co_await switchTo(GuiThread::executor());
    }
}

namespace {

// Turns a whole pixel count into the double an image side is held in; an unknown side stays
// unknown instead of becoming zero.
std::optional<double> side(const std::optional<std::int64_t>& pixels) {
    return pixels ? std::optional<double>(static_cast<double>(*pixels)) : std::nullopt;
}

// The reference with what the service knows of its item; none when the service had nothing
// (or failed), and also none, with the refusal's notice, for a journey the user may not use.
struct Looked {
    std::optional<AssistantContextRefData> ref;
    // Kept apart from an empty `ref` because the two end differently: nothing found leaves the
    // reference in the chat, a refusal takes it out.
    bool refusedJourney = false;
};

// Asks the service anew, past the response cache, about one item. Errors pass through to
// `enrichRef`, which decides what they mean.
Async<Looked> lookUp(const std::shared_ptr<NetworkService>& network, const AssistantContextRefData& ref) {
    using namespace KorvaneAPI;
    // The cast loses nothing because `enrichRef` has already turned away ids outside the 32-bit
    // range.
    const auto id = static_cast<std::int32_t>(ref.id);
    switch (ref.kind) {
    case AssistantEntityKind::photo: {
        const auto data =
            co_await network->fetch(DesktopTobrinPhotoQuery(id), GraphQLCachePolicy::networkOnly, true);
        const auto image = data.image();
        if (!image) {
            co_return Looked{};
        }
        co_return Looked{TobrinHandoffTray::photoRef(image->id(), image->displayName(), image->aiTitle(),
                                                     ChatLibraryItems::photoThumbnailOf(*image, true))};
    }
    case AssistantEntityKind::album: {
        const auto data =
            co_await network->fetch(DesktopTobrinJourneyQuery(id), GraphQLCachePolicy::networkOnly, true);
        const auto journey = data.journey();
        if (!journey) {
            co_return Looked{};
        }
        // Both conditions must hold for use: the user's own secret journey is refused, and so is
        // someone else's public one.
        if (!journey->isOwner() || journey->isSecret()) {
            co_return Looked{std::nullopt, true};
        }
        AssistantContextRefData out{AssistantEntityKind::album, ref.id,
                                    AssistantContextRefData::clampLabel(journey->name()), std::nullopt};
        // A journey without a cover, or whose cover has no thumbnail address, still gets its name;
        // just the picture is left out.
        if (const auto cover = journey->coverImage(); cover && cover->thumbnailUrl()) {
            out.thumbnail = AssistantEntityImage{*cover->thumbnailUrl(), side(cover->width()),
                                                 side(cover->height()), cover->blurhash(), cover->rotation()};
        }
        co_return Looked{out};
    }
    case AssistantEntityKind::video: {
        const auto data =
            co_await network->fetch(DesktopTobrinVideoQuery(id), GraphQLCachePolicy::networkOnly, true);
        const auto video = data.video();
        if (!video) {
            co_return Looked{};
        }
        AssistantContextRefData out{AssistantEntityKind::video, ref.id,
                                    AssistantContextRefData::clampLabel(video->title()), std::nullopt};
        if (const auto thumbnail = video->thumbnailUrl()) {
            // The last value is the rotation, which is left unset for a video.
            out.thumbnail = AssistantEntityImage{*thumbnail, side(video->width()), side(video->height()),
                                                 video->blurhash(), std::nullopt};
        }
        co_return Looked{out};
    }
    default:
        // Other kinds have no query here, so the empty result leaves their reference in its
        // id-only form.
        co_return Looked{};
    }
}

} // namespace

// Replaces one id-only reference in the session with what `lookUp` found. A failure, a missing
// item or a cancellation leaves the list untouched; a refused journey is removed and explained in
// a notice.
Async<void> TobrinStore::enrichRef(std::weak_ptr<TobrinStore> weak, std::shared_ptr<ChatSessionModel> session,
                                   AssistantContextRefData ref) {
    // An id the queries cannot carry stays as it is.
    if (ref.id < std::numeric_limits<std::int32_t>::min() ||
        ref.id > std::numeric_limits<std::int32_t>::max()) {
        // For example 2147483648 is one above the largest 32-bit value, and the cast in `lookUp`
        // would make it the id of something else.
        co_return;
    }
    std::shared_ptr<NetworkService> network;
    if (auto self = weak.lock()) {
        network = self->network_;
    }
    if (!network) {
        co_return;
    }
    Looked looked;
    try {
        looked = co_await lookUp(network, ref);
    } catch (const CancellationError&) {
        co_return;
    } catch (...) {
        co_return; // the reference keeps its id-only form
    }
    co_await switchTo(GuiThread::executor());
    if (isCancelled()) {
        co_return;
    }
    ChatContextStore& refs = session->contextRefs();
    if (looked.refusedJourney) {
        refs.remove(ref.key());
        if (auto self = weak.lock()) {
            self->notice_.set(std::string(journeyRefused));
        }
        co_return;
    }
    // A reference the user removed meanwhile stays removed.
    if (!looked.ref || !refs.contains(ref.key())) {
        co_return;
    }
    // Built from the list as it is now and not as it was handed over, so references added or
    // removed during the query keep their state.
    refs.setRefs(TobrinHandoffTray::replacingRef(*looked.ref, refs.refs()));
}

void TobrinStore::openChat(std::optional<std::string> id) {
    // The last choice wins: an earlier opening must not finish after this one and show its chat
    // instead.
    openTask_.cancel();
    if (!id) {
        requestedChatID_.set(std::nullopt);
        session().startNewChat();
        return;
    }
    // Set before the load starts, so the sidebar can mark the chosen chat while it is still on its
    // way.
    requestedChatID_.set(*id);
    openTask_ = spawn(GuiThread::executor(), [session = sessionPtr(), id = *id]() -> Async<void> {
        co_await session->openChat(id);
    });
    keep(openTask_);
}

void TobrinStore::loadMoreChats() {
    // The task holds the history it started with, so after a change of account a late page goes
    // into the old history and not into the new one.
    keep(spawn(GuiThread::executor(), [history = conversation_.get().history]() -> Async<void> {
        co_await history->loadNextPage();
    }));
}

void TobrinStore::bootstrap() {
    if (closed_) {
        return;
    }
    bootstrapTask_.cancel();
    bootstrapTask_ = spawn(GuiThread::executor(),
                           [weak = weak_from_this(), session = sessionPtr(),
                            source = conversation_.get().chatSource]() -> Async<void> {
                               co_await bootstrapping(weak, session, source);
                           });
    keep(bootstrapTask_);
}

Async<void> TobrinStore::bootstrapping(std::weak_ptr<TobrinStore> weak,
                                       std::shared_ptr<ChatSessionModel> session,
                                       std::shared_ptr<ChatDataSource> source) {
    // The session's catalogs come first; the home's queries start when `connect` has returned.
    co_await session->connect(source);
    co_await switchTo(GuiThread::executor());
    if (isCancelled()) {
        co_return;
    }
    auto self = weak.lock();
    if (!self) {
        co_return;
    }
    // The home is held for its load: a change of account replaces it meanwhile.
    std::shared_ptr<TobrinHomeModel> home = self->home_.get();
    std::shared_ptr<NetworkService> network = self->network_;
    // Let go before the long wait, so that loading the home does not keep the store alive.
    self.reset();
    co_await home->load(network);
}

void TobrinStore::reloadHome() {
    if (!signedIn_ || closed_) {
        return;
    }
    // Cancels an earlier reload only; a load of the home begun by `bootstrap` is another task and
    // goes on.
    homeTask_.cancel();
    // The home is held for its load: a change of account replaces it meanwhile.
    homeTask_ = spawn(GuiThread::executor(), [home = home_.get(), network = network_]() -> Async<void> {
        co_await home->load(network);
    });
    keep(homeTask_);
}

void TobrinStore::watchBatches(std::weak_ptr<const UploadRevisions> transfers) {
    // Calling this again replaces the earlier watch. Its callback is weak because the store owns
    // the watch.
    batches_ = std::make_unique<UploadLandingWatch>(std::move(transfers), nullptr, nullptr,
                                                    [weak = weak_from_this()] {
                                                        if (auto self = weak.lock()) {
                                                            self->reloadHome();
                                                        }
                                                    });
}

void TobrinStore::reloadHistory() {
    if (!signedIn_ || closed_) {
        return;
    }
    // When revisions follow each other quickly, just the newest reload is left to finish.
    historyTask_.cancel();
    historyTask_ = spawn(GuiThread::executor(), [history = conversation_.get().history]() -> Async<void> {
        co_await history->load();
    });
    keep(historyTask_);
}

// Called by the observing loop and, after a rename, by `renameChat`, so it may run twice for one
// change; the comparison with the last written list makes the second run harmless.
void TobrinStore::writeSidebarEntries(const ChatHistoryModel& history) {
    // A renamed chat the service has news of since goes where that news puts it.
    std::erase_if(keptPlaces_, [&](const auto& kept) {
        // Strictly later, so the rename itself does not count as news: a chat renamed at 12:00
        // keeps its place while its date reads 12:00, and loses it when a message makes that
        // 12:05.
        return std::any_of(history.items().begin(), history.items().end(),
                           [&](const AssistantChatSummary& chat) {
                               return chat.id == kept.first && chat.updatedAt > kept.second.renamedAt;
                           });
    });
    // Only what changed since the last write: a change of the paging alone leaves the list as it is.
    std::vector<SidebarChatsModel::Entry> entries =
        TobrinEntityTexts::sidebarEntries(history.items(), keptPlaces_);
    if (entries != writtenEntries_) {
        writtenEntries_ = entries;
        chats_->setEntries(std::move(entries));
    }
}

Async<bool> TobrinStore::renameChat(std::string id, std::string title) {
    const std::string trimmed(trimWhiteSpaceAndNewlines(title));
    if (trimmed.empty()) {
        co_return false;
    }
    // Members are used directly only before the first wait; after it the store is reached through
    // this pointer, since it may have gone meanwhile.
    std::weak_ptr<TobrinStore> weak = weak_from_this();
    std::shared_ptr<ChatSessionModel> session = sessionPtr();
    // Where the chat stands now: the service counts a rename as a change, and would move it first.
    std::optional<AssistantChatSummary::Date> before;
    for (const AssistantChatSummary& chat : conversation_.get().history->items()) {
        if (chat.id == id) {
            before = chat.updatedAt;
            break;
        }
    }
    std::optional<AssistantChatSummary> renamed;
    try {
        renamed = co_await session->renameChat(id, trimmed);
    } catch (const CancellationError&) {
        // A cancelled rename is passed on to the caller and sets no failure notice.
        throw;
    } catch (...) {
        // Any failure keeps the old name; the notice below says the rename did not happen.
    }
    co_await switchTo(GuiThread::executor());
    auto self = weak.lock();
    if (self && !renamed) {
        self->notice_.set(std::string(renameFailure));
    }
    // A chat absent from the loaded pages has no earlier date in `before`, so no place is kept for
    // it.
    if (self && renamed && before) {
        const auto kept = self->keptPlaces_.find(id);
        // Renamed again: still where it stood before the first.
        const auto since = kept != self->keptPlaces_.end() ? kept->second.before : *before;
        // Standing at 9:00 and renamed at 12:00 and again at 12:10, a chat is kept as 9:00 with a
        // rename time of 12:10, so the first rename's date does not become its place.
        self->keptPlaces_.insert_or_assign(id, TobrinEntityTexts::KeptPlace{since, renamed->updatedAt});
        // The history may have come back with the rename already.
        self->writeSidebarEntries(*self->conversation_.get().history);
    }
    co_return renamed.has_value();
}

Async<bool> TobrinStore::deleteChat(std::string id) {
    // Cleared before the request, so the sidebar does not fall back to marking a chat that is
    // being deleted. It stays cleared when the deletion fails.
    if (requestedChatID() == id) {
        requestedChatID_.set(std::nullopt);
    }
    std::weak_ptr<TobrinStore> weak = weak_from_this();
    std::shared_ptr<ChatHistoryModel> history = conversation_.get().history;
    const bool deleted = co_await history->delete_(std::move(id));
    co_await switchTo(GuiThread::executor());
    if (!deleted) {
        if (auto self = weak.lock()) {
            self->notice_.set(std::string(deleteFailure));
        }
    }
    co_return deleted;
}

// Stops the work of the present account without waiting for it. The cancelled tasks stay in
// `running_`, where `close` can still await them, and the old session is shut down before
// `applyAccount` replaces it.
void TobrinStore::tearDown() {
    bootstrapTask_.cancel();
    historyTask_.cancel();
    homeTask_.cancel();
    handoffTask_.cancel();
    openTask_.cancel();
    for (Observing& observer : observers_) {
        observer.cancel();
    }
    observers_.clear();
    session().shutdown();
}

void TobrinStore::applyAccount(bool signedIn) {
    GuiThread::assertIsolated();
    if (closed_) {
        return;
    }
    signedIn_ = signedIn;
    // Comes before the new models are set, so that no loop of the old account reacts to the resets
    // below.
    tearDown();
    conversation_.set(makeConversation_(network_));
    home_.set(std::make_shared<TobrinHomeModel>());
    requestedChatID_.set(std::nullopt);
    renameRequest_.set(std::nullopt);
    deleteRequest_.set(std::nullopt);
    notice_.set(std::nullopt);
    // Must be emptied together with the sidebar: if the next list equalled the remembered one,
    // `writeSidebarEntries` would skip it and the sidebar would stay empty.
    writtenEntries_.clear();
    keptPlaces_.clear();
    chats_->setEntries({});
    chats_->setCanLoadMore(false);
    chats_->setOpenChatID(std::nullopt);
    // Started after the resets, so the first run of each loop sees the new conversation and
    // cleared state.
    startObserving();
    if (signedIn_) {
        bootstrap();
    }
}

Async<void> TobrinStore::waitForTasks() {
    // Tasks started while waiting are waited for too.
    while (true) {
        std::erase_if(running_, [](const Task<void>& t) { return t.isFinished(); });
        if (running_.empty()) {
            break;
        }
        // A copy, because other code may add to or prune `running_` during the wait and leave a
        // reference dangling. The finished task is erased at the start of the next round.
        Task<void> next = running_.front();
        try {
            co_await next;
        } catch (...) {
            // A cancelled or failed load ends like a finished one here; the waiter's own
            // cancellation does not.
            if (isCancelled()) {
                throw CancellationError();
            }
        }
        co_await switchTo(GuiThread::executor());
    }
    // The session keeps tasks of its own outside `running_`, so they are awaited separately.
    co_await sessionPtr()->waitForTasks();
}

Async<void> TobrinStore::close() {
    GuiThread::assertIsolated();
    // A second call cancels nothing more but still waits below, so each caller returns after the
    // work has ended.
    if (!closed_) {
        // Set before the take-down, so that anything set off by it finds the store closed and
        // starts no new load.
        closed_ = true;
        tearDown();
        // `tearDown` reaches the five tasks held in members; this also cancels the rest, such as
        // page loads and changes kept for a screen.
        for (Task<void>& task : running_) {
            task.cancel();
        }
    }
    // Keeps the store alive through the waits, even if the caller lets go of its own pointer.
    auto self = shared_from_this();
    // Waits on a copy, since `running_` may be changed while this coroutine is suspended.
    std::vector<Task<void>> running = running_;
    for (Task<void>& task : running) {
        try {
            co_await task;
        } catch (...) {
            // Each was cancelled above: its ending, however it ends, is all that is waited for.
            if (isCancelled()) {
                throw CancellationError();
            }
        }
    }
    co_await switchTo(GuiThread::executor());
    co_await sessionPtr()->waitForTasks();
}

} // namespace korvane
