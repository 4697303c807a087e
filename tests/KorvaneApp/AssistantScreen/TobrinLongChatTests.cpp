// The transcript of a long chat: where its rows stand, and the chat pane over a chat the local
// service stores of hundreds of messages with pictures. Only the rows near the part in view have
// views and ask for pictures; what the user reads stays in place while rows above it take their
// measured heights; far views are let go, keeping for the next what they held, unless the keyboard
// is in one.
#include "KorvaneApp/AssistantScreen/TobrinBlockViews.h"
#include "KorvaneApp/AssistantScreen/TobrinChatPaneTesting.h"
#include "KorvaneApp/AssistantScreen/TobrinKit.h"
#include "KorvaneApp/AssistantScreen/TobrinMessageViews.h"
#include "KorvaneApp/AssistantScreen/TobrinTranscriptColumn.h"
#include "KorvaneApp/AssistantScreen/TobrinTranscriptRules.h"
#include "KorvaneApp/Widgets/RemoteImageView.h"
#include "UI/Appearance.h"
#include "testing/qt/WidgetsOfType.h"

#include <QDir>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

using namespace korvane;
using namespace korvane::testing;
using namespace std::chrono_literals;
namespace Rules = korvane::TobrinTranscriptRules;

namespace {

TEST(TobrinTranscriptRules, RowsStandTopDownAndAStretchHoldsTheRowsAnyPartOfWhichLiesInIt) {
    Rules::RowLayout layout(28);
    EXPECT_EQ(layout.total(), 0);
    EXPECT_EQ(layout.rowsWithin(0, 100), Rules::RowLayout::Span{});
    layout.assign({100, 50, 0, 200});
    EXPECT_EQ(layout.top(0), 0);
    EXPECT_EQ(layout.top(1), 128);
    EXPECT_EQ(layout.top(2), 206);
    EXPECT_EQ(layout.top(3), 234);
    EXPECT_EQ(layout.total(), 434);

    struct Case {
        int from, to;
        Rules::RowLayout::Span span;
    };
    const std::vector<Case> cases{
        {0, 1, {0, 1}},
        {99, 101, {0, 1}},
        // Between two rows: none, placed where the next one starts.
        {100, 128, {1, 1}},
        {100, 129, {1, 2}},
        // A row of no height counts where it stands.
        {150, 240, {1, 4}},
        {-50, 0, {0, 0}},
        {434, 600, {4, 4}},
        {-1000, 1000, {0, 4}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(layout.rowsWithin(c.from, c.to), c.span) << c.from << " to " << c.to;
    }
    EXPECT_EQ(layout.rowAt(0), 0u);
    EXPECT_EQ(layout.rowAt(99), 0u);
    EXPECT_EQ(layout.rowAt(100), 1u);
    EXPECT_EQ(layout.rowAt(5000), 3u);

    // A row measured anew moves every row after it.
    layout.setHeight(1, 80);
    EXPECT_EQ(layout.top(1), 128);
    EXPECT_EQ(layout.top(3), 264);
    EXPECT_EQ(layout.total(), 464);
    EXPECT_EQ(layout.rowsWithin(230, 240), (Rules::RowLayout::Span{2, 3}));
}

// The pane over a chat of 300 messages, opened from the service as the sidebar opens it.
struct LongChatTest : ChatPaneFixture {
    static constexpr std::size_t messages = 300;
    std::string chatID;
    std::size_t homePictures = 0;

    LongChatTest() { seedPhotos = messages / 2 * 3; }
    void SetUp() override {
        TobrinStoreFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        chatID = service->seedLongAssistantChat("Coast notes", 1'798'000'000, messages);
        open();
        QApplication::setActiveWindow(view);
        settle();
        // The home's photos, before the chat.
        ASSERT_TRUE(waitForNoPictureLoads(loop));
        homePictures = service->thumbnailsAsked();
        store->openChat(chatID);
        ASSERT_TRUE(
            settleUntil([&] { return idle() && session().messages().size() == messages && caughtUp(); }));
    }
    TobrinTranscriptColumn& transcript() const { return *chat->transcript(); }
    // Where the row under `key` starts in the view.
    int viewTop(const std::string& key) const {
        return transcript().rowRect(key).top() +
               transcript().mapTo(chat->scroll()->viewport(), QPoint(0, 0)).y();
    }
    // The row at the top of the part in view.
    std::string keyAtTop() const {
        const int top = transcript().visibleRect().top();
        for (const std::string& key : chat->rowKeys()) {
            if (transcript().rowRect(key).bottom() >= top) {
                return key;
            }
        }
        return {};
    }
    // Every photo card asked for has come (a user's message grows when its card replaces its chip).
    bool cardsSettled() const {
        for (const auto& [id, state] : store->session().photoCards().states()) {
            if (state.state == ChatPhotoCardStore::State::Case::loading) {
                return false;
            }
        }
        return true;
    }
    // The user drags the scroll bar by `delta` points; the rows it brings near have their cards.
    void scrollBy(int delta) {
        bar()->setValue(bar()->value() + delta);
        ASSERT_TRUE(settleUntil([&] { return cardsSettled(); }));
    }
};

TEST_F(LongChatTest, OpensAtItsBottomWithViewsAndPicturesOnlyNearThePartInView) {
    EXPECT_TRUE(atBottom());
    EXPECT_TRUE(chat->followsBottom());
    ASSERT_EQ(chat->rowKeys().size(), messages);
    const QRect visible = transcript().visibleRect();
    ASSERT_FALSE(visible.isEmpty());
    const int screen = visible.height();
    const QRect kept =
        visible.adjusted(0, -int(Rules::keptScreens * screen), 0, int(Rules::keptScreens * screen));
    std::size_t views = 0;
    for (std::size_t i = 0; i < messages; ++i) {
        const std::string key = chat->rowKeys()[i];
        const QRect rect = transcript().rowRect(key);
        QWidget* row = chat->rowView(key);
        if (rect.intersects(visible)) {
            EXPECT_NE(row, nullptr) << key << " is in view without its view";
        }
        if (!row) {
            continue;
        }
        ++views;
        EXPECT_EQ(row->geometry(), rect) << key;
        EXPECT_TRUE(rect.intersects(kept)) << key << " has a view far from view";
        // A row's estimate, before it had a view, was of the height it measured.
        const int estimate = Rules::estimatedHeight(chat->shownRows()[i], transcript().width());
        EXPECT_GT(estimate, rect.height() / 2) << key;
        EXPECT_LT(estimate, rect.height() * 2) << key;
    }
    EXPECT_GE(views, 2u);
    EXPECT_LE(views, 12u);
    // The document ends with the last row.
    EXPECT_EQ(transcript().height(), transcript().contentHeight());
    EXPECT_EQ(transcript().rowRect(chat->rowKeys().back()).bottom() + 1, transcript().contentHeight());

    // Pictures are asked for only by the rows that were given views: a few each (a photo's chip
    // and the card that replaces it, the reply's found photos), of the chat's 450.
    ASSERT_TRUE(waitForNoPictureLoads(loop));
    const std::size_t asked = service->thumbnailsAsked() - homePictures;
    EXPECT_GT(asked, 0u);
    EXPECT_LE(transcript().viewsMade(), 2 * views);
    EXPECT_LE(asked, 3 * transcript().viewsMade());

    // As the user sees it, in light and dark.
    const QString dir = QStringLiteral(KORVANE_TEST_BINARY_DIR) + QStringLiteral("/screenshots");
    QDir().mkpath(dir);
    for (auto [appearance, suffix] :
         {std::pair{AppearanceName::light, "-light"}, std::pair{AppearanceName::dark, "-dark"}}) {
        Appearance::set(view, appearance);
        ASSERT_TRUE(settleUntil([&] {
            const auto pictures = viewsOf<RemoteImageView>(&transcript());
            return std::all_of(pictures.begin(), pictures.end(),
                               [](RemoteImageView* p) { return p->hasImage() && !p->placeholderVisible(); });
        }));
        view->grab().save(dir + QStringLiteral("/long-chat") + QString::fromLatin1(suffix) +
                          QStringLiteral(".png"));
    }
    Appearance::set(view, std::nullopt);

    // Leaving for another screen and coming back changes nothing.
    const std::vector<QWidget*> shown = transcript().liveRowViews();
    view->hide();
    settle();
    view->show();
    settle();
    EXPECT_EQ(transcript().liveRowViews(), shown);
    EXPECT_TRUE(atBottom());

    // A reply streams in at the bottom.
    send("And tomorrow morning?");
    ASSERT_TRUE(
        settleUntil([&] { return idle() && session().messages().size() == messages + 2 && caughtUp(); }));
    EXPECT_TRUE(atBottom());
    EXPECT_NE(chat->rowView(chat->rowKeys().back()), nullptr);
}

TEST_F(LongChatTest, ScrollingUpKeepsWhatTheUserReadsInPlaceAndFarViewsGoKeepingWhatTheyHeld) {
    const std::string last = chat->rowKeys().back();
    QPointer<QWidget> lastView = chat->rowView(last);
    ASSERT_TRUE(lastView);
    auto* thinking = viewOf<TobrinThinkingView>(lastView.data());
    ASSERT_NE(thinking, nullptr);
    thinking->flip();
    ASSERT_TRUE(settleUntil([&] { return cardsSettled(); }));
    ASSERT_TRUE(atBottom());

    // Reading upwards a step at a time: each step moves what was at the top down by the step,
    // whatever the rows coming into view measure.
    int steps = 0;
    for (; steps < 40 && bar()->value() > 1000; ++steps) {
        const std::string top = keyAtTop();
        const int before = viewTop(top);
        ASSERT_NO_FATAL_FAILURE(scrollBy(-300));
        EXPECT_EQ(viewTop(top), before + 300) << "step " << steps << ", " << top;
        EXPECT_FALSE(chat->followsBottom());
        EXPECT_LE(transcript().liveRowViews().size(), 16u);
    }
    EXPECT_EQ(steps, 40) << "the chat is shorter than the test reads of it";
    EXPECT_TRUE(lastView.isNull()) << "far from view, the last row's view is let go";
    // The pictures were asked for by the rows that came near view on the way, a few each, and
    // only those of the rows near view are still shown.
    ASSERT_TRUE(waitForNoPictureLoads(loop));
    EXPECT_LE(service->thumbnailsAsked() - homePictures, 3 * transcript().viewsMade());
    const QRect visible = transcript().visibleRect();
    const int kept = int(Rules::keptScreens * visible.height());
    for (RemoteImageView* picture : viewsOf<RemoteImageView>(&transcript())) {
        const QRect at(picture->mapTo(&transcript(), QPoint(0, 0)), picture->size());
        EXPECT_TRUE(at.intersects(visible.adjusted(0, -kept, 0, kept))) << "a picture far from view";
    }

    // At the top and back at the bottom: the reasoning the user opened is open again. The rows
    // the jump passes over get no views and ask for no pictures.
    const std::size_t madeBefore = transcript().viewsMade();
    const std::size_t askedBefore = service->thumbnailsAsked();
    bar()->setValue(0);
    settle();
    ASSERT_TRUE(waitForNoPictureLoads(loop));
    EXPECT_LE(transcript().viewsMade() - madeBefore, 12u);
    EXPECT_LE(service->thumbnailsAsked() - askedBefore, 3 * (transcript().viewsMade() - madeBefore));
    EXPECT_NE(chat->rowView(chat->rowKeys().front()), nullptr);
    EXPECT_EQ(chat->rowView(last), nullptr);
    ASSERT_TRUE(settleUntil([&] {
        bar()->setValue(bar()->maximum());
        return chat->followsBottom() && atBottom() && chat->rowView(last);
    }));
    auto* again = viewOf<TobrinThinkingView>(chat->rowView(last));
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->isOpen());
}

TEST_F(LongChatTest, FromItsBottomTheWheelAndPageUpOverTheTextReadUpwards) {
    ASSERT_TRUE(atBottom());
    ASSERT_TRUE(chat->followsBottom());
    // The text of the last reply, as the pointer finds it in the middle of the pane.
    auto* text = viewOf<TobrinTextView>(chat->rowView(chat->rowKeys().back()));
    ASSERT_NE(text, nullptr);
    const QPoint over = text->viewport()->rect().center();

    // Wheel steps over the text, a step each and a few pixels each (a touchpad): every one takes
    // the view further up, the first ones too, which stay within the distance that keeps
    // following the bottom.
    struct Wheel {
        const char* what;
        QPoint pixels;
        QPoint angle;
    };
    for (const Wheel& wheel : {Wheel{"touchpad", {0, 12}, {0, 24}}, Wheel{"wheel", {}, {0, 120}}}) {
        ASSERT_TRUE(settleUntil([&] {
            bar()->setValue(bar()->maximum());
            return chat->followsBottom() && atBottom() && cardsSettled();
        }));
        int previous = bar()->value();
        for (int step = 0; step < 10; ++step) {
            // As the window system hands a wheel on: to the widget under the pointer, then up
            // through its parents while none takes it (an event sent here would stop at the first).
            const QPoint global = text->viewport()->mapToGlobal(over);
            for (QWidget* at = text->viewport(); at; at = at->isWindow() ? nullptr : at->parentWidget()) {
                QWheelEvent event(QPointF(at->mapFromGlobal(global)), QPointF(global), wheel.pixels,
                                  wheel.angle, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
                if (QApplication::sendEvent(at, &event) && event.isAccepted()) {
                    break;
                }
            }
            settle();
            EXPECT_LT(bar()->value(), previous) << wheel.what << " step " << step << " did not move the chat";
            previous = bar()->value();
        }
        EXPECT_FALSE(chat->followsBottom()) << wheel.what;
    }

    // Page Up after a click on the text, whose keyboard it then is.
    ASSERT_TRUE(settleUntil([&] {
        bar()->setValue(bar()->maximum());
        return chat->followsBottom() && atBottom() && cardsSettled();
    }));
    text = viewOf<TobrinTextView>(chat->rowView(chat->rowKeys().back()));
    ASSERT_NE(text, nullptr);
    QTest::mouseClick(text->viewport(), Qt::LeftButton, Qt::NoModifier, text->viewport()->rect().center());
    settle();
    ASSERT_TRUE(text->hasFocus());
    // Each press shows the part a page above: what was at the top moves down by about as much,
    // whatever the rows coming into view measure.
    const int page = chat->scroll()->viewport()->height();
    for (int step = 0; step < 3; ++step) {
        const std::string top = keyAtTop();
        const int before = viewTop(top);
        QTest::keyClick(text, Qt::Key_PageUp);
        settle();
        EXPECT_GE(viewTop(top), before + page / 2) << "Page Up " << step << ", " << top;
    }
    EXPECT_FALSE(chat->followsBottom());
    const std::string top = keyAtTop();
    const int before = viewTop(top);
    QTest::keyClick(text, Qt::Key_PageDown);
    settle();
    EXPECT_LE(viewTop(top), before - page / 2) << "Page Down";
}

TEST_F(LongChatTest, ARowTheKeyboardIsInKeepsItsViewFarFromView) {
    const std::string last = chat->rowKeys().back();
    QPointer<QWidget> lastView = chat->rowView(last);
    ASSERT_TRUE(lastView);
    auto* text = viewOf<TobrinTextView>(lastView.data());
    ASSERT_NE(text, nullptr);
    text->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(text->hasFocus());

    bar()->setValue(0);
    settle();
    EXPECT_FALSE(lastView.isNull());
    EXPECT_EQ(chat->rowView(last), lastView.data());
    // Once the keyboard is elsewhere, it goes with the next scroll.
    chat->focusComposer();
    ASSERT_NO_FATAL_FAILURE(scrollBy(10));
    EXPECT_TRUE(lastView.isNull());
}

} // namespace
