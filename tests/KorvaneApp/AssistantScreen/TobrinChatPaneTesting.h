#pragma once

// The assistant's store of one signed-in account against the local service in this process: its
// conversation streams the service's scripted replies, and the service's journal tells what was
// sent. The pane and the screen are tested over it.
#include "Concurrency/GuiThread.h"
#include "Concurrency/TestLoop.h"
#include "Defaults/PreferenceStore.h"
#include "KorvaneApp/Assistant/TobrinStore.h"
#include "KorvaneApp/AssistantScreen/TobrinChatView.h"
#include "KorvaneApp/AssistantScreen/TobrinComposerView.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/KitTesting.h"
#include "KorvaneAppCore/assistant/ChatSessionModel.h"
#include "KorvaneClients/service/NetworkService.h"
#include "KorvaneCore/client/KorvaneClient.h"
#include "testing/LocalService/LocalService.h"
#include "testing/TemporaryDirectory.h"
#include "testing/client/SignedInServiceTest.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <gtest/gtest.h>

namespace korvane::testing {

using namespace std::chrono_literals;

struct TobrinStoreFixture : KitFixture {
    TestLoop loop;
    ScopedMainExecutor main{loop};
    TemporaryDirectory folder;
    PreferenceStore defaults{"chat-pane", folder.path()};
    std::unique_ptr<LocalService> service;
    std::shared_ptr<NetworkService> network;
    std::shared_ptr<SidebarChatsModel> chats = std::make_shared<SidebarChatsModel>();
    std::shared_ptr<TobrinStore> store;
    // What the pane opened in the system's browser or mail application.
    std::vector<QUrl> opened;
    bool signedIn = true;
    // The service holds its seeded library (photos the assistant can find).
    bool seeded = false;
    // Made-up photos the library holds besides.
    std::size_t seedPhotos = 0;
    // The scripts' pauses of 60 ms become 30: a reply streams in several snapshots.
    double pauseScale = 0.5;
    // What the conversation's turns count their pacing and limits on; the continuous clock when
    // null.
    Clock* turnClock = nullptr;

    void SetUp() override {
        KitFixture::SetUp();
        if (auto reason = LocalService::unavailableReason()) {
            GTEST_SKIP() << *reason;
        }
        Brand::registerFonts(brandFontsFolder());
        service = std::make_unique<LocalService>(LocalService::Options{.folder = folder.path(),
                                                                       .seeded = seeded,
                                                                       .seedPhotos = seedPhotos,
                                                                       .assistantPauseScale = pauseScale,
                                                                       .aiFeaturesEnabled = true});
        configureTestClient(service->apiURL(), service->webURL(),
                            std::make_shared<FakeSessionStore>(service->issueSignIn().first),
                            std::make_shared<FakeAuthRecovery>());
        network = std::make_shared<NetworkService>(NetworkService::CacheLocation::memory());
        store = TobrinStore::make({
            .network = network,
            .chats = chats,
            .signedIn = signedIn,
            .handoff = [] { return std::optional<TobrinHandoff>(); },
            .clearHandoff = [] {},
            .makeConversation =
                [this](const std::shared_ptr<NetworkService>& network) {
                    return TobrinConversation::make(
                        network, &defaults,
                        []() -> Async<ChatLocationSharing::LocateResult> {
                            co_return ChatLocationSharing::LocateResult::unavailable();
                        },
                        turnClock);
                },
        });
        if (signedIn) {
            ASSERT_TRUE(loop.runUntil([&] { return store->home().hasLoaded(); }, 20s));
        }
    }
    void TearDown() override {
        if (service) {
            service->releaseAssistantPauses();
        }
        tearDownViews();
        // The home's and the picker's thumbnails the closed views gave up.
        EXPECT_TRUE(waitForNoPictureLoads(loop));
        if (store) {
            store->session().stop();
            // An attachment's upload runs on after its view is gone; none may outlive the case.
            ChatAttachmentStore& attachments = store->session().attachments();
            EXPECT_TRUE(loop.runUntil(
                [&] { return attachments.runningCount() == 0 && attachments.stoppingCount() == 0; }, 20s));
            loop.run(store->close(), 20s);
            loop.run(store->waitForTasks(), 20s);
        }
        store.reset();
        network.reset();
        loop.runUntilIdle();
        KorvaneClient::configure({});
        KitFixture::TearDown();
    }
    virtual void tearDownViews() {}

    TobrinChatHooks hooks() {
        TobrinChatHooks hooks;
        hooks.webHost = [this] { return service->webURL() + "/"; };
        hooks.viewerSlug = [] { return std::optional<std::string>("ana"); };
        hooks.openURL = [this](const QUrl& url) { opened.push_back(url); };
        return hooks;
    }
    ChatSessionModel& session() { return store->session(); }
    // The loop's work and the window's posted events (layouts, moves) caught up.
    void settle() {
        for (int round = 0; round < 3; ++round) {
            loop.runUntilIdle();
            QApplication::processEvents();
            // Views let go of with deleteLater.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    bool settleUntil(const std::function<bool()>& done) {
        const bool reached = loop.runUntil(
            [&] {
                QApplication::processEvents();
                return done();
            },
            20s);
        settle();
        return reached;
    }
    void send(const std::string& text) {
        session().setDraft(text);
        session().submitDraft();
    }
    bool idle() { return session().phase() == ChatSessionModel::Phase::idle; }
};

// The chat pane over the store, in a window of its own.
struct ChatPaneFixture : TobrinStoreFixture {
    std::unique_ptr<TobrinChatView> chat;
    QWidget* view = nullptr;

    void tearDownViews() override {
        if (chat) {
            settleUntil([&] { return chat->pendingTasks() == 0; });
            if (chat->composer()) {
                settleUntil([&] { return chat->composer()->pendingTasks() == 0; });
            }
        }
        chat.reset();
        settle();
    }
    void open(QSize size = {640, 460}) { open(hooks(), size); }
    void open(TobrinChatHooks withHooks, QSize size) {
        chat = std::make_unique<TobrinChatView>(store, std::move(withHooks));
        view = chat->view();
        view->resize(size);
        view->show();
        settle();
    }
    QScrollBar* bar() const { return chat->scroll()->verticalScrollBar(); }
    bool atBottom() const { return bar()->value() == bar()->maximum(); }
    // The pane shows the session's rows as they are now.
    bool caughtUp() {
        return chat->shownRows() == TobrinTranscriptRow::rows(session().messages(), session().liveMessage(),
                                                              session().isAwaitingReply());
    }
};

} // namespace korvane::testing
