#pragma once

#include "Concurrency/Async.h"
#include "Concurrency/Clock.h"
#include "Concurrency/Task.h"
#include "KorvaneApp/Assistant/TobrinEntityTexts.h"
#include "KorvaneApp/Assistant/TobrinHome.h"
#include "KorvaneApp/Runtime/Observing.h"
#include "KorvaneApp/Runtime/SidebarChatsModel.h"
#include "KorvaneApp/Runtime/TobrinHandoff.h"
#include "KorvaneApp/Runtime/UploadLandingWatch.h"
#include "KorvaneAppCore/assistant/ChatLocationSharing.h"
#include "Observation/Observable.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

class ChatDataSource;
class PreferenceStore;
class ChatHistoryModel;
class ChatSessionModel;
class NetworkService;

// One account's conversation stack: the session the assistant shows, the saved chats and what
// both reach the service through. Made afresh at every account change.
struct TobrinConversation {
    std::shared_ptr<ChatSessionModel> session;
    std::shared_ptr<ChatHistoryModel> history;
    // The chat data source the session and the history keep weakly; held here.
    std::shared_ptr<ChatDataSource> chatSource;
    // Whatever else the stack needs alive while it is in use (the turn service, the preferences).
    std::shared_ptr<void> keepAlive;

    bool operator==(const TobrinConversation& other) const { return session == other.session; }

    // The application's: a turn service of its own on the current endpoints (with its default
    // token, refresh and REST client), its own AI switch, the position found by `locate` and the
    // mode kept in `defaults` (the standard suite when null). The turns' pacing and limits count on
    // `turnClock`, the continuous clock when null.
    static TobrinConversation make(const std::shared_ptr<NetworkService>& network, PreferenceStore* defaults,
                                   ChatLocationSharing::Locate locate, Clock* turnClock = nullptr);
};

// The application's one model of the assistant for the signed-in account: the conversation, the
// saved chats, the home, the sidebar's chat list it fills and whose hooks it answers, the hand-offs
// from other screens, and the one-line notice of its own failed actions. Everything of an account
// is dropped at sign-out and at a switch of account. GUI thread only; made shared (its tasks and
// hooks hold it weakly).
class TobrinStore : public std::enable_shared_from_this<TobrinStore> {
public:
    struct Dependencies {
        std::shared_ptr<NetworkService> network;
        std::shared_ptr<SidebarChatsModel> chats;
        bool signedIn = false;
        // The application controller's hand-off (observed) and its clearing; none once the
        // controller is gone.
        std::function<std::optional<TobrinHandoff>()> handoff{};
        std::function<void()> clearHandoff{};
        // A fresh conversation stack over the network service.
        std::function<TobrinConversation(const std::shared_ptr<NetworkService>&)> makeConversation;
    };

    static constexpr std::string_view renameFailure = "The chat could not be renamed. Try again in a moment.";
    static constexpr std::string_view deleteFailure = "The chat could not be deleted. Try again in a moment.";
    static constexpr std::string_view unreadFiles = "Some files could not be read.";
    static constexpr std::string_view journeyRefused =
        "Tobrin can only work with your own journeys that aren't secret.";
    static constexpr std::string_view spotDraft = "Help me plan a shoot at this spot.";

    // Starts observing and, when signed in, the start-up load. The caller tells it of every
    // account change (`applyAccount`) and awaits `close` before letting it go.
    static std::shared_ptr<TobrinStore> make(Dependencies dependencies);
    struct Private {};
    TobrinStore(Dependencies dependencies, Private);
    ~TobrinStore();
    TobrinStore(const TobrinStore&) = delete;
    TobrinStore& operator=(const TobrinStore&) = delete;

    // Observed.
    ChatSessionModel& session() const { return *conversation_.get().session; }
    ChatHistoryModel& history() const { return *conversation_.get().history; }
    const std::shared_ptr<ChatSessionModel>& sessionPtr() const { return conversation_.get().session; }
    TobrinHomeModel& home() const { return *home_.get(); }
    const std::optional<std::string>& requestedChatID() const { return requestedChatID_.get(); }
    const std::optional<SidebarChatsModel::Entry>& renameRequest() const { return renameRequest_.get(); }
    const std::optional<SidebarChatsModel::Entry>& deleteRequest() const { return deleteRequest_.get(); }
    const std::optional<std::string>& notice() const { return notice_.get(); }
    void setRenameRequest(std::optional<SidebarChatsModel::Entry> entry) {
        renameRequest_.set(std::move(entry));
    }
    void setDeleteRequest(std::optional<SidebarChatsModel::Entry> entry) {
        deleteRequest_.set(std::move(entry));
    }
    void setNotice(std::optional<std::string> notice) { notice_.set(std::move(notice)); }

    bool signedIn() const { return signedIn_; }
    const std::shared_ptr<SidebarChatsModel>& chats() const { return chats_; }
    // The home's four prompts in the interface's texts.
    std::vector<TobrinSuggestion> suggestions() const;

    // Restarts the start-up load: the session's catalogs, then the home.
    void bootstrap();
    // Loads the home's photos and journeys again; nothing while signed out.
    void reloadHome();
    // The home loads again each time a batch of uploads has finished: its newest photos are the
    // batch's. Holds the upload model weakly.
    void watchBatches(std::weak_ptr<const UploadRevisions> transfers);
    // Reloads the saved chats; nothing while signed out.
    void reloadHistory();
    // True when renamed; a blank title renames nothing.
    Async<bool> renameChat(std::string id, std::string title);
    // True when deleted.
    Async<bool> deleteChat(std::string id);
    // Holds work done on the store until it ends: a change the user confirmed on a screen (a
    // rename, a delete) is made also when that screen closes meanwhile.
    void keep(Task<void> task);
    // None for a new chat.
    void openChat(std::optional<std::string> id);
    void loadMoreChats();

    // Drops everything of the previous account and starts over for the new one.
    void applyAccount(bool signedIn);
    // Stops the store's work and waits for its loads; the store does nothing more after.
    Async<void> close();

    // The kept tasks, to wait for in tests.
    Async<void> waitForTasks();

private:
    void installChatHooks();
    void startObserving();
    void tearDown();
    // The sidebar's list from the history, each renamed chat at its kept place.
    void writeSidebarEntries(const ChatHistoryModel& history);
    void takeHandoff();
    void acceptHandoff(const TobrinHandoff& handoff);

    static Async<void> bootstrapping(std::weak_ptr<TobrinStore> weak,
                                     std::shared_ptr<ChatSessionModel> session,
                                     std::shared_ptr<ChatDataSource> source);
    static Async<void> followHandoff(std::weak_ptr<TobrinStore> weak,
                                     std::shared_ptr<ChatSessionModel> session,
                                     std::vector<std::string> files, std::optional<std::string> spotID,
                                     std::vector<AssistantContextRefData> refs);
    static Async<void> enrichRef(std::weak_ptr<TobrinStore> weak, std::shared_ptr<ChatSessionModel> session,
                                 AssistantContextRefData ref);

    std::shared_ptr<NetworkService> network_;
    std::shared_ptr<SidebarChatsModel> chats_;
    std::function<std::optional<TobrinHandoff>()> handoff_;
    std::function<void()> clearHandoff_;
    std::function<TobrinConversation(const std::shared_ptr<NetworkService>&)> makeConversation_;
    bool signedIn_ = false;
    bool closed_ = false;

    Observable<TobrinConversation> conversation_;
    Observable<std::shared_ptr<TobrinHomeModel>> home_;
    Observable<std::optional<std::string>> requestedChatID_;
    Observable<std::optional<SidebarChatsModel::Entry>> renameRequest_;
    Observable<std::optional<SidebarChatsModel::Entry>> deleteRequest_;
    Observable<std::optional<std::string>> notice_;

    std::vector<Observing> observers_;
    // What the list loop last wrote into the sidebar.
    std::vector<SidebarChatsModel::Entry> writtenEntries_;
    // Chats renamed in this run, kept where they stood before.
    std::map<std::string, TobrinEntityTexts::KeptPlace> keptPlaces_;
    Task<void> bootstrapTask_;
    Task<void> historyTask_;
    Task<void> handoffTask_;
    Task<void> openTask_;
    Task<void> homeTask_;
    std::unique_ptr<UploadLandingWatch> batches_;
    // Every task started, finished or not, so the take-down can wait for them.
    std::vector<Task<void>> running_;
};

} // namespace korvane
