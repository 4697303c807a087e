/*
 * Checks the parts the camera pages are built from, with no camera behind them: the column's
 * geometry, the exchange of content and state views, the state view itself, its spinner and the
 * page header. The tests make widgets without a parent, hand them to a page or builder, let the
 * layouts settle and then measure what came out. Replaced views are released through deferred
 * deletion, so tests that ask whether one is gone deliver those events first. Constants such as
 * 32, 460 and 760 are asserted as plain numbers, so changing a page's metrics means changing them
 * here too.
 */
#include "KorvaneApp/CameraScreen/CameraControls.h"
#include "KorvaneApp/CameraScreen/CameraPage.h"
#include "KorvaneApp/Runtime/GuiThreadFixture.h"
#include "KorvaneApp/Widgets/PageScrollView.h"
#include "KorvaneApp/Widgets/SpinnerView.h"
#include "UI/Accessibility.h"
#include "UI/Animation.h"
#include "UI/Label.h"
#include "testing/qt/WidgetsOfType.h"

#include <QApplication>
#include <QLayout>
#include <QPointer>

using namespace korvane;

namespace {

struct CameraPageTest : GuiThreadFixture {
    // Activating a layout can post further layout requests for the widgets nested in it, so events
    // and activation take turns for four rounds rather than one. This does not flush deleteLater,
    // which is why tests send DeferredDelete by name.
    static void settle(QWidget* page) {
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::sendPostedEvents();
            page->layout()->activate();
        }
    }
};

struct NarrowPage : CameraPage {
    double maxContentWidth() const override { return 760; }
};

// Only the height is fixed, so the width a test measures is the one the column gave. The view has
// no parent and belongs to whichever page it is shown on.
QWidget* block(int height) {
    auto* view = new QWidget();
    view->setFixedHeight(height);
    return view;
}

// The column: the document less 32 points a side, never past the page's limit, centred.
TEST_F(CameraPageTest, TheColumnIsCentredAndHeldToThePagesLimit) {
    struct Case {
        double document;
        double limit;
        CameraPageColumn column;
    };
    // For 1300 and 1100, 1300 - 64 = 1236 is cut to 1100 and the left edge is (1300 - 1100) / 2 =
    // 100. At 1164 the space is exactly the limit. At 40 the space would be -24, so the width
    // stops at 0 while the left edge stays at 32.
    const Case cases[] = {
        {1300, 1100, {100, 1100}}, {600, 1100, {32, 536}}, {1300, 760, {270, 760}},
        {1164, 1100, {32, 1100}},  {40, 1100, {32, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CameraPageColumn::in(c.document, c.limit), c.column) << c.document << " in " << c.limit;
    }

    // The same on a page, where a subclass's limit applies without anything else changing.
    struct PageCase {
        int width;
        bool narrow;
        QRect column;
    };
    // The column's height is the two blocks, 40 and 10, with a gap of 22 between them, 72 in all,
    // starting 24 below the document's top.
    const PageCase pages[] = {
        {1300, false, {100, 24, 1100, 40 + 22 + 10}},
        {600, false, {32, 24, 536, 72}},
        {1300, true, {270, 24, 760, 72}},
    };
    for (const auto& c : pages) {
        std::unique_ptr<CameraPage> page(c.narrow ? new NarrowPage() : new CameraPage());
        page->resize(c.width, 800);
        page->showContent({block(40), block(10)});
        page->show();
        settle(page.get());
        EXPECT_EQ(page->stack()->geometry(), c.column) << c.width;
        // 24 above, 72 of rows and 32 below make 128, although the page is 800 high: the document
        // takes its height from its rows and is not stretched to fill the page.
        EXPECT_EQ(page->document()->height(), 24 + c.column.height() + 32) << c.width;
        for (QWidget* view : page->arrangedViews()) {
            EXPECT_EQ(view->width(), c.column.width()) << "every row spans the column";
        }
    }
}

// Each call replaces what the one before put there; a view shown again survives, the others go.
TEST_F(CameraPageTest, ContentAndStateReplaceWhatWasThere) {
    CameraPage page;
    page.resize(800, 600);
    page.show();
    // A QPointer turns null when its widget is deleted, which is how the end of the test can tell.
    // The kept view is a plain pointer because it has to outlive every replacement here.
    QPointer<QWidget> first = block(20);
    QWidget* kept = block(30);
    page.showContent({first, kept});
    QPointer<QWidget> loading = makeCameraStateView(std::nullopt, "Loading", std::nullopt, {}, true);
    page.showState(loading);
    EXPECT_TRUE(page.stateHost()->isVisible());
    EXPECT_FALSE(page.scroll()->isVisible());
    EXPECT_EQ(page.arrangedViews(), (std::vector<QWidget*>{first, kept})) << "the column stays under a state";

    // Long enough to need more than one line at the state's width, which the wrapping checks below
    // depend on.
    const std::string detail = "The camera did not answer. Check that it is switched on, that its network "
                               "function is on and that this computer is on the same network.";
    QWidget* failed = makeCameraStateView(std::nullopt, "Couldn't read", detail, {}, false);
    page.showState(failed);
    // Checked before any deferred deletion is delivered: the loading view must have left the host
    // at once, not merely be waiting to be deleted.
    EXPECT_EQ(page.stateHost()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly),
              (QList<QWidget*>{failed}));
    settle(&page);
    // Held to 460 points, centred, its detail wrapped on lines it has the height for.
    EXPECT_EQ(failed->width(), 460);
    // QRect::center works in whole points, so two rectangles with the same middle can differ by
    // one.
    EXPECT_NEAR(failed->geometry().center().x(), page.stateHost()->rect().center().x(), 1);
    auto* detailLabel = korvane::testing::viewOf<Label>(failed, "detail");
    EXPECT_GT(detailLabel->displayedLines().size(), 1u);
    EXPECT_GE(detailLabel->height(), detailLabel->heightForWidth(detailLabel->width()));

    // The kept view is already in the column, so the page has to take out the other one without
    // deleting this one along with it.
    page.showContent({kept});
    EXPECT_FALSE(page.stateHost()->isVisible());
    EXPECT_TRUE(page.scroll()->isVisible());
    EXPECT_EQ(page.arrangedViews(), std::vector<QWidget*>{kept});
    page.showContent({});
    EXPECT_TRUE(page.arrangedViews().empty());
    // Dropped views are still alive until this call, so the two pointers below could not be null
    // any earlier.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first) << "a view that is not shown again is deleted";
    EXPECT_FALSE(loading);
}

// A state's retry button replaces the state it sits in, and a row's button the column, from their
// own clicks.
TEST_F(CameraPageTest, AButtonMayReplaceTheViewItSitsIn) {
    CameraPage page;
    page.resize(800, 600);
    page.show();
    auto* retry = new CameraButton("Try again", std::nullopt, PillButton::Tone::secondary);
    // Locals are destroyed in reverse order, so this goes before the page that both handlers
    // capture by reference.
    Lifetime listening;
    retry->onPress.subscribe(listening, [&] {
        // Runs inside the click of a button that belongs to the state being replaced. Deleting
        // that state on the spot would destroy the button while its own click is still on the
        // stack.
        page.showState(makeCameraStateView(std::nullopt, "Loading…", std::nullopt, {}, true));
    });
    QPointer<QWidget> failed = makeCameraStateView(std::nullopt, "Couldn't read", "Busy", {retry}, false);
    page.showState(failed);
    auto* reload = new CameraButton("Reload", std::nullopt, PillButton::Tone::secondary);
    reload->onPress.subscribe(listening, [&] { page.showContent({new QWidget()}); });
    // The content takes the state's place, yet the retry button can still be clicked below,
    // because nothing up to then delivers deferred deletes.
    page.showContent({reload});
    retry->click();
    reload->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(failed);
    // The single view is the plain widget made by the reload handler; the reload button no longer
    // counts as part of the column.
    EXPECT_EQ(page.arrangedViews().size(), 1u);
}

// What a state view tells screen readers, and what it holds in each of its shapes.
TEST_F(CameraPageTest, AStateViewHoldsWhatItIsGiven) {
    struct Case {
        std::optional<std::string> symbol, title, detail;
        int actions;
        bool loading;
        std::string label;
        std::vector<const char*> parts;
    };
    // The label joins title and detail with a full stop and a space, as in the second case. A
    // detail alone gets no separator, and with neither the label is empty.
    const Case cases[] = {
        {std::nullopt, "Loading camera…", std::nullopt, 0, true, "Loading camera…", {"spinner", "title"}},
        {"camera",
         "No camera connected",
         "Connect a camera.",
         2,
         false,
         "No camera connected. Connect a camera.",
         {"symbol", "title", "detail"}},
        {std::nullopt, std::nullopt, "Busy", 1, false, "Busy", {"detail"}},
        {std::nullopt, std::nullopt, std::nullopt, 0, false, "", {}},
    };
    for (const auto& c : cases) {
        std::vector<QWidget*> actions;
        for (int i = 0; i < c.actions; ++i) {
            actions.push_back(new QWidget());
        }
        std::unique_ptr<QWidget> view(makeCameraStateView(c.symbol, c.title, c.detail, actions, c.loading));
        EXPECT_EQ(view->accessibleName().toStdString(), c.label);
        EXPECT_EQ(Accessibility::traits(view.get())->role, QAccessible::Grouping);
        // All four names are tried in each case, so a part that was not asked for fails the test
        // just as a missing one does.
        for (const char* part : {"spinner", "symbol", "title", "detail"}) {
            // The names are compared as strings because comparing two const char pointers would
            // compare addresses.
            const bool expected = std::ranges::find_if(c.parts, [&](const char* p) {
                                      return std::string(p) == part;
                                  }) != c.parts.end();
            EXPECT_EQ(view->findChild<QWidget*>(part) != nullptr, expected) << part << " in " << c.label;
        }
        for (QWidget* action : actions) {
            EXPECT_TRUE(view->isAncestorOf(action));
        }
    }
}

// The loading spinner turns, except under reduce motion, where it stands still.
TEST_F(CameraPageTest, TheLoadingSpinnerFollowsReduceMotion) {
    const bool was = AccessibilitySettings::reduceMotion();
    for (bool reduce : {false, true}) {
        // Set before the view is made, so what is checked is how a new spinner starts, not how a
        // running one reacts. The setting outlives the view, hence the restore at the end.
        AccessibilitySettings::setReduceMotion(reduce);
        std::unique_ptr<QWidget> view(makeCameraStateView(std::nullopt, "Loading…", std::nullopt, {}, true));
        auto* spinner = korvane::testing::viewOf<SpinnerView>(view.get(), "spinner");
        ASSERT_TRUE(spinner);
        EXPECT_EQ(spinner->running(), !reduce) << reduce;
    }
    AccessibilitySettings::setReduceMotion(was);
}

// A long title is cut on one line rather than pushing the header's buttons out.
TEST_F(CameraPageTest, TheHeaderKeepsItsButtonsInView) {
    auto* button = new QWidget();
    button->setFixedSize(90, 28);
    // Two hundred wide letters cannot fit in 500 points, so the title has to give way.
    std::unique_ptr<QWidget> header(
        makeCameraPageHeader(std::string(200, 'W'), "EOS body", std::vector<QWidget*>{button}));
    header->resize(500, 100);
    header->show();
    header->layout()->activate();
    // The button's right edge in the header's own coordinates must fall exactly on the header's
    // width.
    EXPECT_EQ(button->mapTo(header.get(), QPoint(0, 0)).x() + button->width(), 500);
    // What is left for the title is 500 less the button's 90 and a gap of 16, so 394 at most.
    EXPECT_LE(header->findChild<QWidget*>("title")->width(), 500 - 16 - 90);
    std::unique_ptr<QWidget> empty(makeCameraPageHeader("Camera", std::nullopt, {}));
    // The trailing holder exists even with no buttons to hold, whereas a subtitle that was not
    // given leaves no label behind.
    EXPECT_TRUE(empty->findChild<QWidget*>("trailing"));
    EXPECT_FALSE(empty->findChild<QWidget*>("subtitle"));
}

} // namespace
