// The chat pane against a hostile assistant: each reply of the table comes over loopback into the
// real turn service, session and transcript, and the window must stay responsive, the memory
// bounded, the user told in words what happened, and the temporary folder clean.
#include "Concurrency/ManualClock.h"
#include "KorvaneApp/AssistantScreen/TobrinChatPaneTesting.h"
#include "KorvaneApp/AssistantScreen/TobrinKit.h"
#include "KorvaneApp/AssistantScreen/TobrinMessageViews.h"
#include "KorvaneApp/AssistantScreen/TobrinTranscriptColumn.h"
#include "KorvaneApp/AssistantScreen/TobrinTranscriptRules.h"
#include "KorvaneClients/assistant/AssistantAPIService.h"
#include "UI/Appearance.h"
#include "UI/Label.h"
#include "testing/HostileAnswers.h"
#include "testing/qt/HostileCaseWatch.h"
#include "testing/qt/WidgetsOfType.h"

#include <QDir>

using namespace korvane;
using namespace korvane::testing;
using namespace std::chrono_literals;

namespace {

struct HostileReplies : ChatPaneFixture, ::testing::WithParamInterface<HostileAnswer> {
    // An answer that falls silent is given up at the turns' idle limit: time that passes on this
    // clock once the answer has been read.
    ManualClock silence{loop.settler()};

    HostileReplies() {
        if (GetParam().fallsSilent) {
            turnClock = &silence;
        }
    }

    bool everyTextWritten() {
        for (TobrinReplyView* reply : viewsOf<TobrinReplyView>(chat->view())) {
            if (!reply->showsEveryBlock()) {
                return false;
            }
        }
        for (TobrinTextView* text : viewsOf<TobrinTextView>(chat->view())) {
            if (!text->isWritten()) {
                return false;
            }
        }
        return true;
    }
    bool shows(const std::string& sentence) {
        for (Label* label : viewsOf<Label>(chat->view())) {
            if (label->isVisibleTo(chat->view()) && label->text() == sentence) {
                return true;
            }
        }
        return false;
    }
};

} // namespace

TEST_P(HostileReplies, KeepTheWindowResponsiveTheMemoryBoundedAndSayWhatHappened) {
    const HostileAnswer& row = GetParam();
    HTTPTestServer hostile;
    hostile.route(assistantPath, row.answer());
    // The account stays the local service's; only its turns go to the hostile server.
    configureTestClient(service->apiURL(), service->webURL(),
                        std::make_shared<FakeSessionStore>(service->issueSignIn().first),
                        std::make_shared<FakeAuthRecovery>(), hostile.baseURL());
    open();

    const std::size_t madeBefore = chat->transcript()->viewsMade();
    {
        HostileCaseWatch watch;
        send("Tell me everything");
        if (row.fallsSilent) {
            // Read as far as it goes: the reply's words are there and the turn waits on the server.
            ASSERT_TRUE(settleUntil([&] {
                return session().liveMessage() && !session().liveMessage()->text().empty() &&
                       silence.sleeperCount() > 0;
            }));
            silence.advance(AssistantAPIService::replyIdleLimit);
        }
        ASSERT_TRUE(settleUntil([&] { return idle() && caughtUp() && everyTextWritten(); }));
        watch.expectBounded(row.name);
    }
    // Each row's view made once, the waiting sign's included: none let go while it is written,
    // its text measured shorter than its estimate, only to be made and written again.
    EXPECT_LE(chat->transcript()->viewsMade() - madeBefore, chat->transcript()->rowCount() + 1);
    // The reply that came stays readable, with the sentence under it or none.
    ASSERT_FALSE(session().messages().empty());
    const AssistantUIMessage& reply = session().messages().back();
    EXPECT_EQ(reply.role, AssistantUIMessage::Role::assistant);
    EXPECT_FALSE(reply.text().empty());
    if (row.sentence.empty()) {
        EXPECT_FALSE(session().turnError());
    } else {
        EXPECT_TRUE(shows(row.sentence)) << row.sentence;
    }

    // How the pane looks at the end, in both appearances.
    const QString dir = QStringLiteral(KORVANE_TEST_BINARY_DIR) + QStringLiteral("/screenshots");
    QDir().mkpath(dir);
    for (auto [appearance, suffix] :
         {std::pair{AppearanceName::light, "-light"}, std::pair{AppearanceName::dark, "-dark"}}) {
        Appearance::set(chat->view(), appearance);
        settleUntil([&] { return everyTextWritten(); });
        chat->view()->grab().save(dir + QStringLiteral("/hostile-") + QString::fromStdString(row.name) +
                                  QString::fromLatin1(suffix) + QStringLiteral(".png"));
    }
    Appearance::set(chat->view(), std::nullopt);
    settle();
}

INSTANTIATE_TEST_SUITE_P(Assistant, HostileReplies, ::testing::ValuesIn(hostileAssistantReplies()),
                         [](const ::testing::TestParamInfo<HostileAnswer>& info) { return info.param.name; });
