/*
 * Drives the options popover with synthetic key, mouse and application events and checks what it
 * writes to the chat session and asks of its host. The fixture fills the catalogs, connects the
 * session and shows a small window whose button anchors the popover. open() builds a popover over
 * that session and host; tests then act on the card's rows and read back the session, the focus or
 * the counters. Session work runs on a test loop and widgets on Qt's queue, so settle() drains
 * both between an action and its checks. Reduce-motion and the animation clock are process-wide,
 * so TearDown resets them.
 */
#include "KorvaneApp/AssistantScreen/TobrinOptionsControls.h"
#include "KorvaneApp/AssistantScreen/TobrinOptionsPopover.h"
#include "KorvaneApp/AssistantScreen/TobrinPictureControls.h"
#include "KorvaneApp/Widgets/ApplicationPalette.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/KitTesting.h"
#include "KorvaneAppCore/ChatSessionTesting.h"
#include "KorvaneAppCore/assistant/ChatLink.h"
#include "UI/Animation.h"
#include "UI/Appearance.h"
#include "UI/Label.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

using namespace korvane;
using namespace korvane::chatsession;

namespace {

// The chat pane as far as the options card asks anything of it.
class OptionsHost final : public TobrinHost {
public:
    // Borrowed from the fixture, which sets it in SetUp; it stays null until then.
    ChatSessionModel* current = nullptr;
    int libraryToggles = 0;
    int attachRequests = 0;
    // Whether the popover had closed when the request came.
    std::function<bool()> closedWhenAsked;
    // One entry per library or attach request, in the order they came, and only while
    // closedWhenAsked is set.
    std::vector<bool> closedAtRequest;

    ChatSessionModel* session() override { return current; }
    bool signedIn() override { return true; }
    void openScreen(const ScreenRoute&) override {}
    void openWeb(const ChatLink&) override {}
    void openLink(const QUrl&) override {}
    void addContext(const AssistantContextRefData&) override {}
    void attachFiles() override {
        ++attachRequests;
        // Sampled inside the request itself: a check made after the press could not tell closing
        // first from closing last.
        if (closedWhenAsked) {
            closedAtRequest.push_back(closedWhenAsked());
        }
    }
    void focusComposer() override {}
    void toggleLibrary() override {
        ++libraryToggles;
        if (closedWhenAsked) {
            closedAtRequest.push_back(closedWhenAsked());
        }
    }
};

// Marks medium as the default effort wherever it occurs. A model listing only high, such as "deep"
// below, therefore has no effort marked as default.
AssistantModelOption model(std::string id, std::vector<AssistantEffort> efforts, bool isDefault = false) {
    AssistantModelOption option{id, "Model " + id, isDefault, {}, "openai"};
    for (AssistantEffort effort : efforts) {
        option.efforts.push_back({effort, effort == AssistantEffort::medium});
    }
    return option;
}

// Qt holds back deleteLater() until control returns to a suitable event loop, which a test body
// never does, so the deletions are forced here.
void flushDeferredDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The composer's window with the options button at its bottom right, and another button beside
// it, over a session whose catalogs offer two models, two picture models and six skills.
struct TobrinOptions : ChatSessionTest {
    OptionsHost host;
    std::unique_ptr<QWidget> window;
    QPushButton* anchor = nullptr;
    QPushButton* other = nullptr;
    std::unique_ptr<TobrinOptionsPopover> popover;
    int closes = 0;
    int anchorClicks = 0;
    int otherClicks = 0;
    // Read while the fixture is constructed, before SetUp turns the setting on, so TearDown can
    // restore the value the test began with.
    bool reducedMotion = AccessibilitySettings::reduceMotion();
    // Ends the test's subscriptions before what they touch goes.
    Lifetime lifetime;

    void SetUp() override {
        ChatSessionTest::SetUp();
        host.current = session.get();
        AccessibilitySettings::setReduceMotion(true);
        // The catalogs must be complete before connect(): tests read them from the session right
        // after SetUp. A later change to these lists reaches the session through a refresh call.
        source->modelList = {
            model("fast", {AssistantEffort::low, AssistantEffort::medium, AssistantEffort::high}, true),
            model("deep", {AssistantEffort::high})};
        source->imageModelList = {{"paint", "Paint", "openai", false}, {"sketch", "Sketch", "google", true}};
        // The list is optional, so it needs a value, here an empty list, before push_back can go
        // through it.
        source->skillList.emplace();
        for (int i = 1; i <= 6; ++i) {
            source->skillList->push_back(skill(i, "s" + std::to_string(i)));
        }
        source->balance = 100;
        connect();

        window = std::make_unique<QWidget>();
        window->setGeometry(100, 300, 500, 200);
        auto* row = new QHBoxLayout(window.get());
        other = new QPushButton("Other");
        anchor = new QPushButton("+");
        row->addWidget(other);
        row->addStretch(1);
        row->addWidget(anchor, 0, Qt::AlignBottom);
        QObject::connect(anchor, &QPushButton::clicked, [this] { ++anchorClicks; });
        QObject::connect(other, &QPushButton::clicked, [this] { ++otherClicks; });
        // The window has to be on screen before any test opens the popover, because an anchor in a
        // hidden window opens nothing.
        window->show();
        QApplication::setActiveWindow(window.get());
        settle();
    }
    void TearDown() override {
        // The popover goes before the window that holds its anchor, and deferred deletions run
        // while the session from the base fixture still exists.
        popover.reset();
        window.reset();
        flushDeferredDeletes();
        AccessibilitySettings::setReduceMotion(reducedMotion);
        // Covers a test that stopped at a failed ASSERT before it could hand the clock back.
        AnimationClock::setManual(false);
        ChatSessionTest::TearDown();
    }

    // Drains both queues, the test loop twice: handling Qt events can start new session work,
    // which the second pass finishes.
    void settle() {
        loop.runUntilIdle();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
        loop.runUntilIdle();
    }
    // Needs a live popover. Tests whose close handler resets the popover must not call this
    // afterwards.
    TobrinOptionsView& card() { return *popover->card(); }
    // Builds the new popover before the previous one is released. It leaves the closes counter
    // alone, so a test that opens several times sets it to zero itself.
    void open(bool fromKeyboard) {
        popover = std::make_unique<TobrinOptionsPopover>(*session, TobrinHostRef(&host));
        popover->onClose.subscribe(lifetime, [this] { ++closes; });
        popover->show(anchor, fromKeyboard);
        // Focus checks go through QApplication::focusWidget(), which reports a widget of the
        // active window, so the panel is made active explicitly.
        QApplication::setActiveWindow(popover->panel());
        settle();
    }
    QWidget* focused() { return QApplication::focusWidget(); }
    // Sends the key to whatever has the focus, or to the panel when nothing has, then settles so
    // the caller can check at once.
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(focused() ? focused() : popover->panel(), key, modifiers);
        settle();
    }
};

TEST(TobrinOptionsPlacement, OpensAboveTheAnchorAndKeepsInsideTheScreen) {
    const QRectF screen(0, 0, 800, 600);
    const QSizeF card(300, 240);
    // The expected left edge is the anchor's centre minus 25, the top its top minus 10 and the
    // card's height. First case: 200 + 15 - 25 = 190 and 400 - 10 - 240 = 150. Near the right edge
    // 750 would end at 1050, so it becomes 800 - 4 - 300 = 496. On the 200-wide screen the right
    // limit gives 200 - 4 - 300 = -104, although that lies left of the screen.
    struct Case {
        const char* what;
        QRectF anchor;
        std::optional<QRectF> available;
        QRectF expected;
    } cases[] = {
        {"room all round: 10 above, left edge 25 left of the centre",
         {200, 400, 30, 30},
         screen,
         {190, 150, 300, 240}},
        {"near the right edge: 4 inside it", {760, 400, 30, 30}, screen, {496, 150, 300, 240}},
        {"near the left edge: 4 inside it", {0, 400, 30, 30}, screen, {4, 150, 300, 240}},
        {"near the top: 4 below it, covering the anchor", {200, 100, 30, 30}, screen, {190, 4, 300, 240}},
        {"a second screen counts from its own origin",
         {1560, 400, 30, 30},
         QRectF(800, 0, 800, 600),
         {1296, 150, 300, 240}},
        {"a screen narrower than the card: the right edge wins",
         {100, 400, 30, 30},
         QRectF(0, 0, 200, 600),
         {-104, 150, 300, 240}},
        {"no screen: no clamping", {760, 100, 30, 30}, std::nullopt, {750, -150, 300, 240}},
        {"nothing keeps it above the bottom", {200, 900, 30, 30}, screen, {190, 650, 300, 240}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TobrinOptionsPlacement::frame(c.anchor, card, c.available), c.expected) << c.what;
    }
}

TEST_F(TobrinOptions, NearTheRightScreenEdgeThePanelSitsFourPointsInside) {
    const QRect available = window->screen()->availableGeometry();
    // QRect::right() is left + width - 1, so the true edge needs the added 1; taking off the
    // window's width of 300 then gives its left.
    window->setGeometry(available.right() + 1 - 300, 300, 300, 200); // its right edge is the screen's
    settle();
    open(false);
    const QRect panel = popover->panel()->geometry();
    EXPECT_EQ(panel.right() + 1, available.right() + 1 - 4);
    // A tall card can push this above the screen, in which case the expected top is the clamp of 4
    // below the available area.
    const int above = anchor->mapToGlobal(QPoint(0, 0)).y() - 10 - panel.height();
    EXPECT_EQ(panel.top(), std::max(above, available.top() + 4))
        << "10 pt above the anchor, or 4 pt below the screen's top when the card is too tall for that";
    EXPECT_EQ(panel.width(), 300);
    // The card measures in fractions while a window has whole pixels, so the height is cut down to
    // an int.
    EXPECT_EQ(panel.height(), int(card().fittingHeight()));

    // Moving the anchor's window places the panel again.
    window->move(100, 300);
    settle();
    // The popover was not reopened: it has to notice the move of the anchor's window by itself.
    // Away from the screen edge the plain rule of centre minus 25 applies again.
    EXPECT_EQ(popover->panel()->geometry().left(),
              anchor->mapToGlobal(QPoint(anchor->width() / 2, 0)).x() - 25);
}

TEST_F(TobrinOptions, OpenedByKeyboardLibraryHasTheRingByMouseNone) {
    open(true);
    ASSERT_TRUE(popover->isShown());
    EXPECT_EQ(QApplication::activeWindow(), popover->panel());
    // A keyboard opening puts the focus on the first row at once, so the arrows and Tab have a
    // place to start from.
    EXPECT_EQ(focused(), card().libraryRow());
    EXPECT_TRUE(card().libraryRow()->ringShown());
    EXPECT_EQ(card().libraryRow()->borderWidth(), 2);
    popover->close(false);
    settle();

    open(false);
    EXPECT_FALSE(card().libraryRow()->ringShown());
    // A click gives focus without a ring; Tab from there draws it on the next control.
    QTest::mouseClick(card().planRow(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(card().planRow()->ringShown());
    EXPECT_EQ(session->mode(), AssistantMode::Case::plan) << "the click pressed Plan mode";
    // The ring depends on how the focus arrived, not on having it: the plan row was focused by the
    // click without one, and the row that Tab reaches gets one.
    key(Qt::Key_Tab);
    ASSERT_FALSE(card().modelRows().empty());
    EXPECT_EQ(focused(), card().modelRows()[0]);
    EXPECT_TRUE(card().modelRows()[0]->ringShown());
    EXPECT_FALSE(card().planRow()->ringShown());
}

TEST_F(TobrinOptions, ADisabledRowDrawsAtFortyFivePercentAndTabSkipsIt) {
    // Four pictures fill the attachments, which is what disables the files row.
    for (int i = 0; i < 4; ++i) {
        session->attachments().add("picture", "p" + std::to_string(i) + ".png", "image/png");
    }
    open(true);
    TobrinOptionRow* files = card().filesRow();
    EXPECT_FALSE(files->isEnabled());
    EXPECT_EQ(files->alphaValue(), 0.45);
    ASSERT_TRUE(files->graphicsEffect());
    EXPECT_EQ(focused(), card().libraryRow());
    key(Qt::Key_Tab);
    EXPECT_EQ(focused(), card().planRow()) << "Tab passed the full attachments by";
    key(Qt::Key_Up);
    EXPECT_EQ(focused(), card().libraryRow()) << "and so does the Up arrow";

    // The dimmed row's title is fainter than the same row enabled.
    const QImage dim = files->grab().toImage();
    session->attachments().clear();
    settle();
    EXPECT_TRUE(files->isEnabled());
    const QImage full = files->grab().toImage();
    EXPECT_NE(dim, full);

    // While a reply streams the model, effort, picture and plan rows are passed by too.
    sendDraft("Hello");
    ASSERT_TRUE(session->isBusy());
    // Starting from the files row, one Tab has to pass the plan, model, effort and picture rows to
    // land on the first skill.
    card().filesRow()->setFocus(Qt::TabFocusReason);
    settle();
    EXPECT_FALSE(card().planRow()->isEnabled());
    key(Qt::Key_Tab);
    ASSERT_FALSE(card().skillRows().empty());
    EXPECT_EQ(focused(), card().skillRows()[0]) << "skills stay usable";
    session->stop();
    settle();
}

TEST_F(TobrinOptions, ReturnSpaceAndKeypadEnterFireARowOnce) {
    // This row stands alone as its own window, outside any popover, so the presses counted come
    // from its own key handling.
    TobrinOptionRow row(TobrinOptionRow::Kind::action(false), "paperclip", "Attach files");
    int presses = 0;
    row.onPress.subscribe(lifetime, [&] { ++presses; });
    row.show();
    QApplication::setActiveWindow(&row);
    row.takeKeyboardFocus();
    settle();
    // keyClick sends a press and a release; a row that fired on both would count 2 here.
    QTest::keyClick(&row, Qt::Key_Return);
    EXPECT_EQ(presses, 1);
    QTest::keyClick(&row, Qt::Key_Space);
    EXPECT_EQ(presses, 2);
    // The keypad's Enter has a key code of its own and carries the keypad modifier, so it needs
    // handling apart from Return.
    QTest::keyClick(&row, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(presses, 3);
    row.setEnabled(false);
    QTest::keyClick(&row, Qt::Key_Return);
    QTest::mouseClick(&row, Qt::LeftButton);
    EXPECT_EQ(presses, 3) << "a disabled row does nothing";
}

TEST_F(TobrinOptions, AnAnchorInNoShownWindowOpensNothing) {
    QPushButton loose("+");
    TobrinOptionsPopover options(*session, TobrinHostRef(&host));
    // The button was never shown and belongs to no visible window. The close() that follows must
    // cope with a popover that never opened.
    options.show(&loose);
    EXPECT_FALSE(options.isShown());
    options.close(true);
    // Here the anchor has a window, but a hidden one, which counts the same as having none.
    window->hide();
    options.show(anchor);
    EXPECT_FALSE(options.isShown());
    EXPECT_FALSE(options.panel()->isVisible());
}

TEST_F(TobrinOptions, EscapeAnOutsideClickAndDeactivationClose) {
    // Escape closes and gives the composer's window the focus back.
    open(true);
    key(Qt::Key_Escape);
    EXPECT_FALSE(popover->isShown());
    EXPECT_FALSE(popover->panel()->isVisible());
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(QApplication::activeWindow(), window.get());
    // The close is reported once per opening; an owner that reacts to onClose must not be called
    // again for a popover already shut.
    popover->close(true);
    EXPECT_EQ(closes, 1) << "a second close does nothing";

    // A click elsewhere closes, and the click still reaches what it was on.
    closes = 0;
    open(false);
    // The press is aimed at a widget outside the panel, so the popover can learn of it only by
    // watching the application's events.
    QTest::mouseClick(other, Qt::LeftButton);
    settle();
    EXPECT_FALSE(popover->isShown());
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(otherClicks, 1);

    // A click on the options button only closes: it must not open the popover again.
    closes = 0;
    open(false);
    QTest::mouseClick(anchor, Qt::LeftButton);
    settle();
    EXPECT_FALSE(popover->isShown());
    EXPECT_EQ(closes, 1);
    // Had the click reached the button, the counter would be 1, and a button wired to open the
    // popover would open it again straight after the close.
    EXPECT_EQ(anchorClicks, 0);

    // Clicks inside the panel keep it open.
    closes = 0;
    open(false);
    QTest::mouseClick(card().skillRows()[0], Qt::LeftButton);
    settle();
    EXPECT_TRUE(popover->isShown());

    // The application's deactivation closes it.
    QEvent deactivate(QEvent::ApplicationDeactivate);
    QCoreApplication::sendEvent(qApp, &deactivate);
    EXPECT_FALSE(popover->isShown());
    EXPECT_EQ(closes, 1);

    // Once closed it watches nothing: later clicks pass untouched.
    QTest::mouseClick(anchor, Qt::LeftButton);
    // The same click that was swallowed while the popover was open now raises the counter from 0
    // to 1, which proves that the watching ended.
    EXPECT_EQ(anchorClicks, 1);

    // The composer lets the popover go when it closes, also from the panel's own Escape and from
    // a click it watched.
    for (bool escape : {true, false}) {
        open(true);
        // The owner destroys the popover from inside its own close notification, while the key or
        // click that caused it is still being handled. After notifying, the popover may not touch
        // its own members.
        popover->onClose.subscribe(lifetime, [this] { popover.reset(); });
        if (escape) {
            // The key goes straight to the panel, so the panel handles Escape itself and does not
            // depend on a focused row.
            QTest::keyClick(popover->panel(), Qt::Key_Escape);
        } else {
            QTest::mouseClick(other, Qt::LeftButton);
        }
        EXPECT_FALSE(popover) << (escape ? "Escape" : "a click");
        flushDeferredDeletes();
        settle(); // the composer's window takes the focus back
    }
    // One click from the earlier part and one from the second pass; the Escape pass adds none.
    EXPECT_EQ(otherClicks, 2);
}

TEST_F(TobrinOptions, LibraryAndFilesRowsCloseBeforeTheyAct) {
    // A popover already released by its owner counts as closed, and testing the pointer first
    // keeps the check from reading through null.
    host.closedWhenAsked = [this] { return !popover || !popover->isShown(); };
    open(false);
    card().libraryRow()->click();
    settle();
    EXPECT_EQ(host.libraryToggles, 1);
    EXPECT_EQ(closes, 1);
    // The owner may let the popover go when it closes: the press still finishes.
    open(false);
    popover->onClose.subscribe(lifetime, [this] { popover.reset(); });
    // The popover, and so this row's owner, goes away during click(). The attach request still has
    // to reach the host, so the press must hold what it needs beyond the popover's life.
    popover->card()->filesRow()->click();
    EXPECT_FALSE(popover);
    flushDeferredDeletes();
    EXPECT_EQ(host.attachRequests, 1);
    // Two entries, the library request and then the attach request, each made with the popover
    // already shut.
    EXPECT_EQ(host.closedAtRequest, (std::vector<bool>{true, true}));
}

TEST_F(TobrinOptions, TheSwitchAndTheEffortTrackWriteToTheSession) {
    AccessibilitySettings::setReduceMotion(false);
    // With a manual clock the knob stays in mid-slide until the test advances time, so isSliding()
    // can be checked without racing real time.
    AnimationClock::setManual(true);
    open(false);
    TobrinOptionRow* plan = card().planRow();
    TobrinSwitchView* toggle = plan->toggle();
    ASSERT_TRUE(toggle);
    EXPECT_EQ(toggle->shownKnobX(), 2);
    plan->click();
    settle();
    EXPECT_EQ(session->mode(), AssistantMode::Case::plan);
    EXPECT_TRUE(plan->isOn());
    EXPECT_TRUE(toggle->isSliding()) << "the knob slides";
    // Two tenths of a second outlast the slide, so the knob must have travelled from 2 (off) to
    // its resting place at 14 (on).
    AnimationClock::advance(0.2);
    toggle->update();
    EXPECT_EQ(toggle->shownKnobX(), 14);
    // With reduced motion it jumps.
    AccessibilitySettings::setReduceMotion(true);
    // The clock is not advanced this time, so reaching 2 shows that no slide was started.
    plan->click();
    settle();
    EXPECT_EQ(session->mode(), AssistantMode::Case::edit);
    EXPECT_FALSE(toggle->isSliding());
    EXPECT_EQ(toggle->shownKnobX(), 2);
    AnimationClock::setManual(false);

    // The effort track: a press picks, the arrows step without wrapping and the focus follows.
    TobrinSegmentedTrack* track = card().effortRow()->track();
    // "fast" offers low, medium and high, which become pills 0, 1 and 2.
    ASSERT_EQ(track->pills().size(), 3u);
    EXPECT_TRUE(track->pills()[1]->isOn()) << "the model's default effort";
    track->pills()[2]->click();
    settle();
    EXPECT_EQ(session->pickedEffort(), AssistantEffort::high);
    EXPECT_TRUE(track->pills()[2]->isOn());
    EXPECT_FALSE(track->pills()[1]->isOn());
    // The arrows act on the focused pill, so the focus is placed before the keys are sent.
    track->pills()[2]->takeKeyboardFocus();
    settle();
    key(Qt::Key_Right);
    EXPECT_EQ(session->pickedEffort(), AssistantEffort::high) << "no wrap past the last";
    // From high, two steps left pass medium and end at low, with the focus on pill 0; a further
    // step left stays there instead of wrapping to high.
    key(Qt::Key_Left);
    key(Qt::Key_Left);
    EXPECT_EQ(session->pickedEffort(), AssistantEffort::low);
    EXPECT_EQ(focused(), track->pills()[0]);
    EXPECT_TRUE(track->pills()[0]->ringShown());
    key(Qt::Key_Left);
    EXPECT_EQ(session->pickedEffort(), AssistantEffort::low);

    // A model with one effort has no track; the model rows stay.
    const auto* efforts = track;
    card().modelRows()[1]->click();
    settle();
    EXPECT_EQ(session->selectedModelID(), "deep");
    EXPECT_TRUE(card().modelRows()[1]->showsCheckmark());
    EXPECT_FALSE(card().modelRows()[0]->showsCheckmark());
    EXPECT_TRUE(card().effortRow()->isHidden());
    EXPECT_FALSE(card().modelDivider()->isHidden());
    EXPECT_EQ(card().effortRow()->track(), efforts);
}

TEST_F(TobrinOptions, PicturesAndSkillsFollowTheSession) {
    open(false);
    // Picture models: the default carries the badge; a press picks.
    ASSERT_EQ(card().pictureRows().size(), 2u);
    EXPECT_FALSE(card().pictureRows()[0]->badge());
    ASSERT_TRUE(card().pictureRows()[1]->badge());
    EXPECT_EQ(card().pictureRows()[1]->accessibilityLabel(), "Sketch, Default");
    // Nothing has been picked yet, so the row that is on is the catalog's default, "sketch".
    EXPECT_TRUE(card().pictureRows()[1]->isOn());
    card().pictureRows()[0]->click();
    settle();
    EXPECT_EQ(session->pickedImageModelID(), "paint");
    EXPECT_TRUE(card().pictureRows()[0]->isOn());

    // Six skills: a scrolling list of four and a half rows with a faded bottom; a press invokes,
    // a second takes it back, and a sixth is refused.
    EXPECT_EQ(card().skillsScroll()->height(), 135);
    EXPECT_TRUE(card().skillsNote()->isHidden());
    EXPECT_TRUE(card().skillsScroll()->fades());
    card().skillsScroll()->verticalScrollBar()->setValue(
        card().skillsScroll()->verticalScrollBar()->maximum());
    EXPECT_FALSE(card().skillsScroll()->fades()) << "scrolled to the bottom";
    EXPECT_EQ(card().skillRows()[0]->accessibilityLabel(), "/s1 Skill s1");
    // A copy of the row pointers, compared further down to show that the rows were updated in
    // place.
    const auto rows = card().skillRows();
    for (auto* row : rows) {
        row->click();
    }
    settle();
    // Six presses leave five skills invoked: the limit refuses the sixth, whose row must then stay
    // off.
    EXPECT_EQ(session->invokedSkills().size(), 5u);
    EXPECT_TRUE(session->skillLimitReached());
    EXPECT_FALSE(rows[5]->isOn());
    EXPECT_TRUE(rows[0]->isOn());
    rows[0]->click();
    settle();
    EXPECT_FALSE(rows[0]->isOn());
    EXPECT_EQ(card().skillRows(), rows) << "selection changes rebuild no row";

    // Five skills make a 150-pt list that does not scroll; none show the note.
    const double tall = card().lastHeight();
    source->skillList->pop_back();
    // Changing the source alone does not alter the session; the refresh is run to its end here and
    // settle() then carries it to the card.
    loop.run(session->refreshSkills());
    settle();
    EXPECT_EQ(card().skillsScroll()->height(), 150);
    EXPECT_FALSE(card().skillsScroll()->fades());
    // The list had been scrolled to its end; once everything fits, the offset has to return to 0
    // or the first rows would stay cut off.
    EXPECT_EQ(card().skillsScroll()->verticalScrollBar()->value(), 0);
    EXPECT_GT(card().lastHeight(), tall);
    EXPECT_EQ(popover->panel()->height(), int(card().lastHeight())) << "the panel follows the card's height";
    source->skillList->clear();
    loop.run(session->refreshSkills());
    settle();
    EXPECT_TRUE(card().skillsScroll()->isHidden());
    EXPECT_FALSE(card().skillsNote()->isHidden());
    EXPECT_EQ(card().skillsNote()->label()->text(), "You have no skills enabled yet.");

    // One picture model hides the picture section.
    source->imageModelList->pop_back();
    loop.run(session->refreshImageModels());
    settle();
    EXPECT_TRUE(card().picturesHeader()->isHidden());
}

TEST_F(TobrinOptions, OpenPopoverInLightAndDark) {
    Brand::registerFonts(korvane::testing::brandFontsFolder());
    // Plan mode and one invoked skill, the second in the list, put rows in their on state into the
    // pictures.
    session->setMode(AssistantMode::Case::plan);
    session->addSkill(session->skills()[1]);
    open(true);
    QDir out(QStringLiteral(KORVANE_TEST_BINARY_DIR));
    QImage shots[2];
    int i = 0;
    for (auto [appearance, suffix] :
         {std::pair{AppearanceName::light, "-light.png"}, std::pair{AppearanceName::dark, "-dark.png"}}) {
        // The appearance is set on the composer's window, not on the panel, so the two shots can
        // differ only if the panel takes it from there.
        Appearance::set(window.get(), appearance);
        QCoreApplication::sendPostedEvents();
        // Leaves 20 pixels round the panel on each side: 40 more in both directions, with the
        // panel drawn at (20, 20).
        QImage shot(popover->panel()->size() + QSize(40, 40), QImage::Format_ARGB32);
        shot.fill(Brand::isDark(appearance) ? QColor(0x17, 0x17, 0x1B) : QColor(0xF4, 0xF4, 0xF7));
        QPainter painter(&shot);
        // DrawChildren alone leaves out the window background, so the fill above shows wherever
        // the panel paints nothing.
        popover->panel()->render(&painter, QPoint(20, 20), QRegion(), QWidget::DrawChildren);
        // The painter must let go of the image before it is copied and saved.
        painter.end();
        shots[i] = shot;
        const QString file = out.filePath(QStringLiteral("tobrin-options-popover") + suffix);
        EXPECT_TRUE(shots[i++].save(file)) << file.toStdString();
    }
    EXPECT_NE(shots[0], shots[1]);
    // Clears the override, so the window follows the default appearance again.
    Appearance::set(window.get(), std::nullopt);
}

} // namespace
