// The chat pane: its plain rules (row keys and reuse, following the bottom, the links it opens)
// and the pane itself against the local service's scripted assistant.
#include "KorvaneApp/AssistantScreen/TobrinChatPaneTesting.h"
#include "KorvaneApp/AssistantScreen/TobrinComposerView.h"
#include "KorvaneApp/AssistantScreen/TobrinEntityViews.h"
#include "KorvaneApp/AssistantScreen/TobrinHomeView.h"
#include "KorvaneApp/AssistantScreen/TobrinKit.h"
#include "KorvaneApp/AssistantScreen/TobrinMessageViews.h"
#include "KorvaneApp/AssistantScreen/TobrinTranscriptColumn.h"
#include "KorvaneApp/AssistantScreen/TobrinTranscriptRules.h"
#include "KorvaneApp/Widgets/ApplicationPalette.h"
#include "KorvaneApp/Widgets/RemoteImageView.h"
#include "KorvaneApp/Widgets/SpinnerView.h"
#include "UI/Appearance.h"
#include "UI/Label.h"
#include "testing/qt/WidgetsOfType.h"

#include <QChildEvent>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>

using namespace korvane;
using namespace korvane::testing;
using namespace std::chrono_literals;
namespace Rules = korvane::TobrinTranscriptRules;

namespace {

// The message holds exactly one text part, which is enough for the row rules: they look at the
// role, the id and the order of rows.
AssistantUIMessage message(std::string id, AssistantUIMessage::Role role, std::string text) {
    AssistantUIMessage m{std::move(id), role, {}, std::nullopt};
    m.parts.push_back(AssistantMessagePart(AssistantTextPart{std::move(text)}));
    return m;
}
TobrinTranscriptRow userRow(std::string id) {
    return {TobrinTranscriptRow::User{message(std::move(id), AssistantUIMessage::Role::user, "Hi")}};
}
// The live flag marks a reply that is still streaming. Rows made with the same id and different
// flags stand for one reply before and after it finishes.
TobrinTranscriptRow replyRow(std::string id, bool live) {
    return {TobrinTranscriptRow::Reply{message(std::move(id), AssistantUIMessage::Role::assistant, "Hello"),
                                       live}};
}
TobrinTranscriptRow awaitingRow() {
    return {TobrinTranscriptRow::Awaiting{}};
}

TEST(TobrinTranscriptRules, RowsAreKeyedByKindAndIdAndKeepTheirViewWhileTheKeyStays) {
    // The plan compares the keys on screen with the new rows. Its keys and reused flags run
    // parallel to the new rows, while dropped lists old keys that no new row carries. With nothing
    // on screen, both rows are new and nothing is dropped.
    const Rules::RowPlan first = Rules::planRows({}, {userRow("u1"), awaitingRow()});
    EXPECT_EQ(first.keys, (std::vector<std::string>{"user:u1", "awaiting"}));
    EXPECT_EQ(first.reused, (std::vector<bool>{false, false}));
    EXPECT_TRUE(first.dropped.empty());

    // The live reply replaces the waiting sign; the finished reply keeps the live one's view.
    const Rules::RowPlan streaming =
        Rules::planRows({"user:u1", "awaiting"}, {userRow("u1"), replyRow("r1", true)});
    EXPECT_EQ(streaming.keys, (std::vector<std::string>{"user:u1", "reply:r1"}));
    EXPECT_EQ(streaming.reused, (std::vector<bool>{true, false}));
    EXPECT_EQ(streaming.dropped, std::vector<std::string>{"awaiting"});
    // The live flag is not part of the key: the finished reply is still "reply:r1", so its view is
    // reused. A key that changed here would rebuild the view at the end of each answer.
    const Rules::RowPlan finished =
        Rules::planRows({"user:u1", "reply:r1"}, {userRow("u1"), replyRow("r1", false)});
    EXPECT_EQ(finished.reused, (std::vector<bool>{true, true}));
    EXPECT_TRUE(finished.dropped.empty());
}

TEST(TobrinTranscriptRules, FollowingTheBottom) {
    Rules::FollowBottom follow;
    EXPECT_TRUE(follow.follows());
    // The result tells whether these rows call for a jump to the bottom. The first rows of a chat
    // do, even though the rule was already following.
    EXPECT_TRUE(follow.noteRows(std::string("c1"), {userRow("u1")}));
    // Reading 80 points or more above the bottom stops following; closer resumes it.
    follow.noteScrolled(1000, 920);
    // The distance is 1000 − 920 = 80, which is already far enough to stop following; at 921 it is
    // 79 and following resumes.
    EXPECT_FALSE(follow.follows());
    follow.noteScrolled(1000, 921);
    EXPECT_TRUE(follow.follows());
    follow.noteScrolled(1000, 500);
    // Streaming into the same chat does not bring it back.
    EXPECT_FALSE(follow.noteRows(std::string("c1"), {userRow("u1"), replyRow("r1", true)}));
    EXPECT_FALSE(follow.follows());
    // A new message of the user does, and so does another chat, also one without an id yet.
    EXPECT_TRUE(follow.noteRows(std::string("c1"), {userRow("u1"), replyRow("r1", false), userRow("u2")}));
    EXPECT_TRUE(follow.follows());
    follow.noteScrolled(1000, 500);
    // Going from "c1" to no id counts as another chat, even with an empty transcript, so the
    // position left behind in the old chat does not carry over.
    EXPECT_TRUE(follow.noteRows(std::nullopt, {}));
    EXPECT_TRUE(follow.follows());

    // The target is content height less viewport height, never below zero: 300 in a view of 500
    // gives 0, and 900 gives 400.
    EXPECT_EQ(Rules::FollowBottom::bottomTarget(300, 500), 0);
    EXPECT_EQ(Rules::FollowBottom::bottomTarget(900, 500), 400);
    // Half a point off the target counts as being there, a full point does not. The tolerance
    // keeps rounding from causing another scroll.
    EXPECT_FALSE(Rules::FollowBottom::needsScroll(399.5, 400));
    EXPECT_TRUE(Rules::FollowBottom::needsScroll(399, 400));
}

TEST(TobrinTranscriptRules, OnlyWebAndMailLinksOpenAndRelativeOnesLandOnTheWebHost) {
    struct Case {
        const char* link;
        const char* host;
        std::optional<std::string> opened;
    };
    // The scheme is matched without regard to case. A relative link is joined to the host with
    // exactly one slash, whether the host ends in two slashes or the path starts with none, and an
    // empty host falls back to the built-in one. Other schemes give no URL at all.
    const std::vector<Case> cases{
        {"https://example.com/a?b=1", "https://web.test", "https://example.com/a?b=1"},
        {"http://example.com", "", "http://example.com"},
        {"MAILTO:ana@example.com", "", "MAILTO:ana@example.com"},
        {"/ana/photos/3", "https://web.test//", "https://web.test/ana/photos/3"},
        {"ana/photos/3", "https://web.test/", "https://web.test/ana/photos/3"},
        {"spots", "", "https://fallback.test/spots"},
        {"file:///etc/passwd", "https://web.test", std::nullopt},
        {"javascript:alert(1)", "https://web.test", std::nullopt},
        {"ftp://example.com/x", "https://web.test", std::nullopt},
        {"data:text/html,hi", "https://web.test", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<QUrl> url =
            Rules::openableLink(QUrl(QString::fromUtf8(c.link)), c.host, "https://fallback.test/");
        // Both sides go through QUrl before they are compared, because it normalises what it
        // parses: an upper-case scheme comes out in lower case. Comparing with the raw text of the
        // table would fail for that row.
        EXPECT_EQ(url ? std::optional(url->toString().toStdString()) : std::nullopt,
                  c.opened ? std::optional(QUrl(QString::fromStdString(*c.opened)).toString().toStdString())
                           : std::nullopt)
            << c.link;
    }
}

TEST(TobrinTranscriptRules, PagesOfTheViewersOwnPhotosJourneysAndVideosAreRoutesOfTheApplication) {
    using Kind = ScreenRoute::Kind;
    struct Case {
        const char* link;
        std::optional<std::string> slug;
        std::optional<ScreenRoute> route;
    };
    // A link becomes a route when scheme, host and port match the web host, the slug is the
    // viewer's, and exactly one numeric id follows a known kind of page. Host case, an explicit
    // default port, a trailing slash, the query and the fragment make no difference, and the slug
    // is compared after percent-decoding.
    const std::vector<Case> cases{
        {"https://web.test/users/ana/images/42", "ana", ScreenRoute{Kind::photo, "42"}},
        {"HTTPS://WEB.test:443/users/ana/images/42/?from=chat#top", "ana", ScreenRoute{Kind::photo, "42"}},
        {"/users/ana/journey/7", "ana", ScreenRoute{Kind::journey, "7"}},
        {"users/ana/videos/9", "ana", ScreenRoute{Kind::video, "9"}},
        {"https://web.test/users/J%C3%BCrgen%20K/images/3", "Jürgen K", ScreenRoute{Kind::photo, "3"}},
        // Another user's photo, another host or port, or no viewer: the web's.
        {"https://web.test/users/bo/images/42", "ana", std::nullopt},
        {"https://elsewhere.test/users/ana/images/42", "ana", std::nullopt},
        {"https://web.test:8443/users/ana/images/42", "ana", std::nullopt},
        {"https://mallory@web.test/users/ana/images/42", "ana", std::nullopt},
        {"https://web.test/users/ana/images/42", std::nullopt, std::nullopt},
        {"https://web.test/users/ana/images/42", "", std::nullopt},
        // Pages the application does not show, and ids that are not ones.
        {"https://web.test/users/ana/journey/7/article", "ana", std::nullopt},
        {"https://web.test/users/ana/dreams/4", "ana", std::nullopt},
        {"https://web.test/users/ana/images?city=Lisbon", "ana", std::nullopt},
        {"https://web.test/users/ana/images/-4", "ana", std::nullopt},
        {"https://web.test/users/ana/images/4x", "ana", std::nullopt},
        {"https://web.test/images/42", "ana", std::nullopt},
        {"mailto:ana@web.test", "ana", std::nullopt},
        {"korvane-desktop://upload", "ana", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Rules::ownLinkRoute(QUrl(QString::fromUtf8(c.link)), "https://web.test/",
                                      "https://fallback.test", c.slug),
                  c.route)
            << c.link;
    }
    // Without a web host the built-in one is the application's.
    EXPECT_EQ(
        Rules::ownLinkRoute(QUrl(QStringLiteral("/users/ana/images/5")), "", "https://fallback.test/", "ana"),
        ScreenRoute::photo("5"));
    // The fallback takes the place of an empty web host and is not a second accepted one next to
    // it, so a full link to a different host stays a web link.
    EXPECT_EQ(Rules::ownLinkRoute(QUrl(QStringLiteral("https://web.test/users/ana/images/5")), "",
                                  "https://fallback.test/", "ana"),
              std::nullopt);
}

// The pane in a window, over the store's session.
struct ChatPaneTest : ChatPaneFixture {
    // A finished turn; the transcript caught up with it.
    void exchange(const std::string& text) {
        // The count is taken before sending, since a finished turn adds two messages, the user's
        // and the reply. Waiting for idle alone could succeed before the turn has begun, and the
        // transcript may lag behind the session, hence the last condition.
        const std::size_t before = session().messages().size();
        send(text);
        ASSERT_TRUE(
            settleUntil([&] { return idle() && session().messages().size() >= before + 2 && caughtUp(); }));
    }
    void grab(const std::string& name) {
        // The folder is created on demand, because saving an image does not create missing
        // directories.
        const QString dir = QStringLiteral(KORVANE_TEST_BINARY_DIR) + QStringLiteral("/screenshots");
        QDir().mkpath(dir);
        view->grab().save(dir + QStringLiteral("/") + QString::fromStdString(name) + QStringLiteral(".png"));
    }
};

TEST_F(ChatPaneTest, ABlankChatShowsTheHomeWithTheComposerAndAChatShowsTheConversation) {
    open();
    ASSERT_EQ(chat->showingHome(), true);
    EXPECT_TRUE(chat->home()->isVisible());
    EXPECT_FALSE(chat->conversation()->isVisible());
    // There is a single composer, and it moves between parents: it sits in the home's slot while
    // the chat is blank and inside the conversation once there are messages. The ancestor checks
    // here and below follow that move.
    EXPECT_TRUE(chat->home()->composerSlot()->isAncestorOf(chat->composer()));
    EXPECT_EQ(chat->disclaimer()->text(), "Tobrin can make mistakes. Check important details.");

    exchange("Where is the light best tonight?");
    EXPECT_EQ(chat->showingHome(), false);
    EXPECT_FALSE(chat->home()->isVisible());
    EXPECT_TRUE(chat->conversation()->isVisible());
    EXPECT_FALSE(chat->home()->composerSlot()->isAncestorOf(chat->composer()));
    EXPECT_TRUE(chat->conversation()->isAncestorOf(chat->composer()));
    EXPECT_FALSE(chat->loading()->isVisible());
}

// Notes each view the transcript takes in, and whether the reply was still streaming then.
struct TakenIn : QObject {
    // Must be set before the filter is installed, because the filter reads the session at every
    // widget it records.
    ChatSessionModel* session = nullptr;
    // The guarded pointers turn null when a view is deleted, so the list can be walked after the
    // transcript has released some of its rows.
    std::vector<std::pair<QPointer<QWidget>, bool>> views;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::ChildAdded) {
            // A child can still be under construction when ChildAdded arrives, so nothing more
            // specific than QWidget is asked for here. The test looks for reply views later, when
            // their type is complete.
            if (auto* view = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child())) {
                views.emplace_back(view, session->liveMessage().has_value());
            }
        }
        // Returning false passes the event on, so the transcript behaves as it would without the
        // filter.
        return false;
    }
};

TEST_F(ChatPaneTest, TheStreamingAndTheFinishedReplyKeepOneRowViewAndTheWaitingSignGoes) {
    open();
    TakenIn taken;
    taken.session = &session();
    chat->transcript()->installEventFilter(&taken);
    // The service's pauses are held before sending, so the waiting sign stays up long enough to be
    // found. Without this the first words could replace it before the test looks.
    service->holdAssistantPauses();
    send("Where is the light best tonight?");
    ASSERT_TRUE(settleUntil([&] { return chat->rowView("awaiting") != nullptr; }));
    QPointer<QWidget> waiting = chat->rowView("awaiting");
    const std::string userKey = chat->rowKeys().front();
    QPointer<QWidget> user = chat->rowView(userKey);
    EXPECT_TRUE(userKey.starts_with("user:")) << userKey;

    service->releaseAssistantPauses();
    ASSERT_TRUE(settleUntil([&] { return idle() && caughtUp(); }));
    const std::string replyKey = chat->rowKeys().back();
    ASSERT_TRUE(replyKey.starts_with("reply:")) << replyKey;
    QWidget* reply = chat->rowView(replyKey);
    ASSERT_TRUE(dynamic_cast<TobrinReplyView*>(reply));
    // The reply's view was taken in while it streamed, and no other since.
    std::vector<QWidget*> replies;
    // Views deleted since then read as null and are skipped. A reply view recorded with a false
    // flag would mean that the row was built again after streaming ended.
    for (const auto& [view, live] : taken.views) {
        if (view && dynamic_cast<TobrinReplyView*>(view.data())) {
            replies.push_back(view.data());
            EXPECT_TRUE(live);
        }
    }
    // Exactly one reply view was ever taken in, and it is the one on screen now. Comparing the
    // whole list also catches a second view that replaced the first.
    EXPECT_EQ(replies, std::vector<QWidget*>{reply});
    EXPECT_EQ(chat->rowView(userKey), user.data());
    EXPECT_EQ(chat->rowView("awaiting"), nullptr);
    // The pointer turns null when the view is really destroyed, not just hidden; settling delivers
    // the deferred deletions that this relies on.
    EXPECT_TRUE(waiting.isNull()) << "the waiting sign's view is released";
    EXPECT_EQ(chat->transcript()->liveRowViews(), (std::vector<QWidget*>{user.data(), reply}));
    // The filter is a local of this test, while the transcript lives on until the fixture tears
    // the pane down.
    chat->transcript()->removeEventFilter(&taken);
}

// The pane let go of while the answer streams into it: the answer still ends in the chat, none
// of the pane's code (its row refreshes, reflows, observations and subscriptions) runs after it,
// which AddressSanitizer would report, and none of its views is left behind.
TEST_F(ChatPaneTest, ThePaneClosedWhileTheAnswerStreamsLeavesTheAnswerToTheChat) {
    open();
    send("Where is the light best tonight?");
    // Waits for text in the live message and for its row in the pane. Closing earlier would miss
    // the case of a reply view that is in the middle of being updated.
    ASSERT_TRUE(settleUntil([&] {
        return session().liveMessage().has_value() && !session().liveMessage()->text().empty() &&
               !chat->rowKeys().empty() && chat->rowKeys().back().starts_with("reply:");
    }));
    ASSERT_FALSE(idle()) << "the answer is still streaming";
    QPointer<QWidget> reply = chat->rowView(chat->rowKeys().back());
    QPointer<QWidget> transcript = chat->transcript();
    QPointer<QWidget> composer = chat->composer();
    ASSERT_TRUE(reply && transcript && composer);

    chat.reset();
    // Delivers deferred deletions and any callbacks still queued. Work that outlived the pane
    // would run here, with the pane already gone.
    settle();
    EXPECT_TRUE(reply.isNull() && transcript.isNull() && composer.isNull());

    // The session belongs to the store, so the turn goes on without a pane. Just the session is
    // asked from here on, since the pane's own helpers would reach through the pointer that was
    // reset.
    ASSERT_TRUE(settleUntil([&] { return idle(); }));
    ASSERT_EQ(session().messages().size(), 2u);
    EXPECT_FALSE(session().messages().back().text().empty());
    EXPECT_FALSE(session().liveMessage().has_value());
}

TEST_F(ChatPaneTest, ReadingHigherUpIsLeftAloneWhileStreamingAndSendingJumpsToTheBottom) {
    open({640, 380});
    exchange("Where is the light best tonight?");
    exchange("Which lens for the bridge?");
    // The reader later goes up 150 points and must still be on the transcript, clear of the 80
    // points within which the pane follows the bottom.
    ASSERT_GT(bar()->maximum(), 200) << "the transcript must be taller than its view";
    EXPECT_TRUE(atBottom());

    // The user reads 150 points up while the next reply streams in.
    service->holdAssistantPauses();
    send("And tomorrow morning?");
    ASSERT_TRUE(settleUntil([&] { return chat->rowView("awaiting") != nullptr; }));
    EXPECT_TRUE(atBottom()) << "sending jumps to the bottom";
    // 150 points is past the 80 at which following stops, so the reply that streams in next must
    // leave this position alone.
    bar()->setValue(bar()->maximum() - 150);
    settle();
    EXPECT_FALSE(chat->followsBottom());
    const int reading = bar()->value();
    service->releaseAssistantPauses();
    ASSERT_TRUE(settleUntil([&] { return idle(); }));
    // The session can be idle before the pane has redrawn. Once the waiting row is gone the reply
    // has taken its place, and the position is worth comparing.
    ASSERT_TRUE(settleUntil([&] { return chat->rowView("awaiting") == nullptr; }));
    // The value counts from the top, so content added below leaves it unchanged while the maximum
    // grows.
    EXPECT_EQ(bar()->value(), reading);
    EXPECT_GT(bar()->maximum() - bar()->value(), 80);
    EXPECT_FALSE(chat->followsBottom());

    // The next message brings the transcript down again.
    send("Thanks!");
    ASSERT_TRUE(settleUntil([&] { return idle() && caughtUp(); }));
    EXPECT_TRUE(chat->followsBottom());
    EXPECT_TRUE(atBottom());
}

TEST_F(ChatPaneTest, AnotherChatStartsAtTheBottom) {
    open({640, 380});
    exchange("Where is the light best tonight?");
    exchange("Which lens for the bridge?");
    // The id is copied out, because opening a blank chat changes what the session reports.
    const std::string first = *session().chatId();
    store->openChat(std::nullopt);
    ASSERT_TRUE(settleUntil([&] { return chat->showingHome() == true && chat->rowKeys().empty(); }));
    exchange("And tomorrow morning?");
    exchange("Thanks!");
    ASSERT_NE(session().chatId(), first);
    // Reading higher up in the second chat, the user opens the first from the sidebar.
    bar()->setValue(0);
    settle();
    // The second chat must have stopped following, or the check after the switch would pass
    // without the switch having done anything.
    ASSERT_FALSE(chat->followsBottom());
    store->openChat(first);
    ASSERT_TRUE(settleUntil([&] { return chat->showingHome() == false; }));
    ASSERT_TRUE(settleUntil([&] {
        // Two exchanges make four messages, but the second chat has four as well, so the count
        // does not tell them apart; the id does. The last condition waits for the pane to show
        // them.
        return session().chatId() == first && idle() && session().messages().size() == 4 && caughtUp();
    }));
    EXPECT_TRUE(chat->followsBottom());
    // An empty or short transcript has a maximum of 0 and would count as being at the bottom, so
    // there has to be something to scroll first.
    EXPECT_GT(bar()->maximum(), 0);
    EXPECT_TRUE(atBottom());
}

TEST_F(ChatPaneTest, ALinkInAReplyReachesTheOpenerOnlyWhenItIsAWebOrMailLink) {
    open();
    exchange("Where is the light best tonight?");
    std::string replyKey = chat->rowKeys().back();
    ASSERT_TRUE(replyKey.starts_with("reply:"));
    // The reply's text as the user clicks it.
    const auto texts = korvane::testing::viewsOf<TobrinTextView>(chat->rowView(replyKey));
    ASSERT_FALSE(texts.empty());
    // These go in through the text view, as a click would, and the next one through the pane
    // itself, so both ways are held to the same rule.
    for (const char* link : {"file:///etc/passwd", "javascript:alert(1)", "ftp://example.com/x"}) {
        texts.front()->openLink(QUrl(QString::fromUtf8(link)));
    }
    chat->openLink(QUrl(QStringLiteral("file:///etc/hosts")));
    EXPECT_TRUE(opened.empty());
    texts.front()->openLink(QUrl(QStringLiteral("https://example.com/guides/golden-hour")));
    chat->openLink(QUrl(QStringLiteral("/ana/spots")));
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], QUrl(QStringLiteral("https://example.com/guides/golden-hour")));
    // The hook's web host ends in a slash and the link starts with one; the opened address has
    // just one between them.
    EXPECT_EQ(opened[1].toString().toStdString(), service->webURL() + "/ana/spots");

    // A web page of the user's own goes through the slug.
    chat->openWeb(ChatLink(ChatLink::Photo{7}));
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_TRUE(opened[2].toString().toStdString().starts_with(service->webURL() + "/"))
        << opened[2].toString().toStdString();
}

// The pane over a service that holds photos, routing what the user opens.
struct ChatPanePhotosTest : ChatPaneTest {
    std::vector<ScreenRoute> shownRoutes;
    // Set in the constructor because the fixture's setup reads the flag when it starts the
    // service; a test body would be too late.
    ChatPanePhotosTest() { seeded = true; }
    void openRouting(QSize size) {
        TobrinChatHooks routing = hooks();
        routing.showRoute = [this](ScreenRoute route) { shownRoutes.push_back(std::move(route)); };
        // The signed-in user is the service's account.
        routing.viewerSlug = [slug = service->slug()] { return std::optional<std::string>(slug); };
        open(std::move(routing), size);
    }
    // Every link of a text view's document, in order.
    static std::vector<QString> linksOf(const TobrinTextView& text) {
        std::vector<QString> out;
        // A fragment is a run of text with one character format, and a link is noted for each
        // fragment that carries it. A link whose words were partly bold would therefore appear
        // more than once.
        for (QTextBlock block = text.document()->begin(); block.isValid(); block = block.next()) {
            for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
                if (const QString href = fragment.fragment().charFormat().anchorHref(); !href.isEmpty()) {
                    out.push_back(href);
                }
            }
        }
        return out;
    }
};

TEST_F(ChatPanePhotosTest, PhotosTheReplyFindsShowAsTilesWithTheirPicturesAndTheirLinksOpenInTheLibrary) {
    openRouting({760, 900});
    exchange("Which photos do I have?");
    const std::string replyKey = chat->rowKeys().back();
    ASSERT_TRUE(replyKey.starts_with("reply:"));
    QWidget* reply = chat->rowView(replyKey);
    const auto grids = korvane::testing::viewsOf<TobrinPhotoGridView>(reply);
    ASSERT_EQ(grids.size(), 1u);
    const TobrinPhotoGridView& grid = *grids.front();
    ASSERT_EQ(grid.tiles().size(), 3u) << "the service's three seeded photos";

    // Each tile shows its picture, decoded for the tile's size rather than at the picture's own.
    std::vector<RemoteImageView*> pictures;
    for (TobrinClickableView* tile : grid.tiles()) {
        const auto images = korvane::testing::viewsOf<RemoteImageView>(tile);
        ASSERT_EQ(images.size(), 1u);
        pictures.push_back(images.front());
    }
    // A picture fades in over its placeholder, which goes once the fade has ended.
    ASSERT_TRUE(settleUntil([&] {
        return std::all_of(pictures.begin(), pictures.end(),
                           [](RemoteImageView* p) { return p->hasImage() && !p->placeholderVisible(); });
    })) << "the tiles' pictures never arrived";
    for (RemoteImageView* picture : pictures) {
        EXPECT_GT(picture->width(), 24);
        ASSERT_TRUE(picture->loadedSize());
        // The size asked for is the tile's width in device pixels, rounded to one of the
        // pipeline's steps: a tile 100 wide on a screen of ratio 2 asks for the step of 200. The
        // longer side of the decoded picture must not exceed that step.
        EXPECT_EQ(*picture->loadedSize(),
                  RemoteImagePipeline::bucket(picture->width() * picture->devicePixelRatioF()));
        EXPECT_LE(std::max(picture->imagePixelSize().width(), picture->imagePixelSize().height()),
                  *picture->loadedSize());
    }

    // The words under the tiles name the first photo once, as a link, and no file name again.
    const auto texts = korvane::testing::viewsOf<TobrinTextView>(reply);
    ASSERT_EQ(texts.size(), 1u);
    const QString words = texts.front()->toPlainText();
    EXPECT_EQ(words.count(QStringLiteral("DSCF0412.JPG")), 1) << words.toStdString();
    // The last entry is the start of a Markdown image. Finding it would mean that the reply's
    // source text was shown where a tile had taken the picture's place.
    for (const char* other : {"DSCF0413.JPG", "IMG_2201.JPG", "!["}) {
        EXPECT_FALSE(words.contains(QString::fromUtf8(other))) << words.toStdString();
    }
    const std::vector<QString> links = linksOf(*texts.front());
    ASSERT_EQ(links.size(), 1u);

    // The link is the page of the user's own photo: the library opens it, never the browser. So
    // does a tile.
    texts.front()->openLink(QUrl(links.front()));
    ASSERT_EQ(shownRoutes.size(), 1u);
    EXPECT_EQ(shownRoutes[0].kind, ScreenRoute::Kind::photo);
    // The first call returns the tile's handler and the second runs it. Tile 1 is the second
    // photo, so its route must differ from the one the link opened.
    grid.tiles()[1]->onClick()();
    ASSERT_EQ(shownRoutes.size(), 2u);
    EXPECT_EQ(shownRoutes[1].kind, ScreenRoute::Kind::photo);
    EXPECT_NE(shownRoutes[1].id, shownRoutes[0].id);
    EXPECT_TRUE(
        links.front().endsWith(QStringLiteral("/images/") + QString::fromStdString(shownRoutes[0].id)))
        << links.front().toStdString();
    // The message reads the first opened address, which is fine because it is evaluated only when
    // the check fails, and then the list has an entry.
    EXPECT_TRUE(opened.empty()) << opened.front().toString().toStdString();
    // Another user's photo page is the web's.
    chat->openLink(QUrl(QString::fromStdString(service->webURL() + "/users/bo/images/" + shownRoutes[0].id)));
    // The route count stays at two and the browser gets its first link: the same photo id under
    // another slug is not the viewer's page.
    EXPECT_EQ(shownRoutes.size(), 2u);
    EXPECT_EQ(opened.size(), 1u);

    // As the user sees it, in light and dark.
    std::vector<QImage> shots;
    for (const auto& [appearance, name] : {std::pair{AppearanceName::light, "chat-pane-photos-light"},
                                           std::pair{AppearanceName::dark, "chat-pane-photos-dark"}}) {
        Appearance::set(view, appearance);
        // The program gives the stock controls the palette of its appearance.
        view->setPalette(applicationPalette(appearance));
        settle();
        grab(name);
        shots.push_back(view->grab().toImage());
    }
    Appearance::set(view, std::nullopt);
    // Equal pictures would mean that the appearance never reached the pane.
    EXPECT_NE(shots[0], shots[1]);
}

TEST_F(ChatPaneTest, TheHostAddsContextAndAsksTheScreenForTheLibrary) {
    open();
    int toggles = 0;
    // Declared after the counter that the callback writes to, so it is destroyed before the
    // counter when the test ends.
    Lifetime lifetime;
    chat->onToggleLibrary.subscribe(lifetime, [&] { ++toggles; });
    chat->toggleLibrary();
    EXPECT_EQ(toggles, 1);
    chat->addContext({AssistantEntityKind::photo, 7, "Photo 7", std::nullopt});
    EXPECT_EQ(session().contextRefs().refs().size(), 1u);
    std::vector<ScreenRoute> routes;
    // Hooks are handed over at construction, so recording routes takes a new pane over the same
    // store. The old one is let go first.
    chat.reset();
    TobrinChatHooks recording = hooks();
    recording.showRoute = [&](ScreenRoute route) { routes.push_back(std::move(route)); };
    chat = std::make_unique<TobrinChatView>(store, std::move(recording));
    chat->openScreen(ScreenRoute::photo("7"));
    EXPECT_EQ(routes, std::vector<ScreenRoute>{ScreenRoute::photo("7")});
}

TEST_F(ChatPaneTest, TheAttachPanelIsASheetOfTheWindowAndItsFilesGoToTheChatItWasOpenedFor) {
    // Without a window on screen the panel runs modally; cancelling it attaches nothing.
    chat = std::make_unique<TobrinChatView>(store, hooks());
    view = chat->view();
    // The view has not been shown yet, so there is no window on screen for a sheet to hang from,
    // and the panel blocks the whole application instead.
    chat->attachFiles();
    ASSERT_NE(chat->attachPanel(), nullptr);
    EXPECT_EQ(chat->attachPanel()->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(chat->attachPanel()->windowTitle(), QStringLiteral("Attach images or PDFs (up to 4)"));
    chat->attachPanel()->reject();
    // Lets the pane take in the cancelled result and drop the panel; the checks below expect both
    // to have happened.
    settle();
    EXPECT_EQ(chat->attachPanel(), nullptr);
    EXPECT_TRUE(session().attachments().isEmpty());

    view->resize(640, 460);
    view->show();
    settle();
    const QString picture = QString::fromStdString(folder.path()) + QStringLiteral("/dune.png");
    QImage(8, 8, QImage::Format_RGB32).save(picture);
    chat->attachFiles();
    QFileDialog* panel = chat->attachPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->windowModality(), Qt::WindowModal);
    EXPECT_EQ(panel->parentWidget(), view->window());
    // Qt's own dialog is used so that the file can be selected and accepted from code, without a
    // panel of the desktop that would wait for a person.
    panel->setOption(QFileDialog::DontUseNativeDialog);
    panel->selectFile(picture);
    // QFileDialog makes accept protected while QDialog has it public, hence the cast. The call is
    // virtual and still runs the file dialog's version, which checks the selection and reports the
    // files.
    static_cast<QDialog*>(panel)->accept(); // the Open button
    // Both conditions are needed: the pane's task reads the chosen file after the panel closes,
    // and the attachment appears in the session as its result.
    ASSERT_TRUE(settleUntil([&] { return chat->pendingTasks() == 0 && !session().attachments().isEmpty(); }));
    ASSERT_EQ(session().attachments().items().size(), 1u);
}

TEST_F(ChatPaneTest, Screenshots) {
    open({820, 620});
    // The suggestions arrive after the pane has opened, so the home is photographed once all four
    // are there.
    settleUntil([&] { return chat->home()->shownSuggestions().size() == 4; });
    const auto shoot = [&](const std::string& name) {
        for (auto [appearance, suffix] :
             {std::pair{AppearanceName::light, "-light"}, std::pair{AppearanceName::dark, "-dark"}}) {
            Appearance::set(view, appearance);
            settle();
            grab(name + suffix);
        }
        // Clears the forced appearance after the dark picture, so the exchange that follows does
        // not run with it.
        Appearance::set(view, std::nullopt);
        settle();
    };
    shoot("chat-home");
    exchange("Where is the light best tonight?");
    shoot("chat-conversation");
}

} // namespace
