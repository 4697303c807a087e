/*
 * Tests how a scrolling page answers keys and how its sections are laid out. The first two tests
 * check plain arithmetic, from a key to a distance and from a distance to a clamped origin; the
 * third sends key events through a root view and expects the same rules to hold on a live scroll
 * view. The last one drives a column inside a plain host widget, whose geometry is read only after
 * the layout has been activated.
 */
#include "KorvaneApp/Widgets/KitTesting.h"
#include "KorvaneApp/Widgets/PageColumn.h"
#include "KorvaneApp/Widgets/PageDocumentView.h"
#include "KorvaneApp/Widgets/PageScrollView.h"
#include "KorvaneApp/Widgets/ScreenRootView.h"

#include <QKeyEvent>
#include <QLayout>
#include <gtest/gtest.h>
#include <limits>

using namespace korvane;
using namespace korvane::testing;

namespace {

QKeyEvent key(int k, Qt::KeyboardModifiers m = Qt::NoModifier, const QString& text = {}) {
    return QKeyEvent(QEvent::KeyPress, k, m, text);
}

} // namespace

TEST(ScreenRoot, PageKeysScrollByLinePageOrToTheEnds) {
    double far = std::numeric_limits<double>::max() / 4;
    struct Case {
        QKeyEvent event;
        std::optional<double> delta;
    };
    // A page is the clip height less the top inset less one line of 40: 300 - 52 - 40 = 208.
    Case cases[] = {{key(Qt::Key_Down), 40},
                    {key(Qt::Key_Up), -40},
                    {key(Qt::Key_PageDown), 208},
                    {key(Qt::Key_PageUp), -208},
                    {key(Qt::Key_Home), -far},
                    {key(Qt::Key_End), far},
                    {key(Qt::Key_Space, Qt::NoModifier, " "), 208},
                    {key(Qt::Key_Space, Qt::ShiftModifier, " "), -208},
                    {key(Qt::Key_A, Qt::NoModifier, "a"), std::nullopt}};
    for (const Case& c : cases) {
        EXPECT_EQ(ScreenRootView::pageDelta(c.event, 300, 52), c.delta) << c.event.key();
    }
    EXPECT_EQ(ScreenRootView::pageDelta(key(Qt::Key_PageDown), 70, 0), 40) << "a page is never less than 40";
}

TEST(ScreenRoot, ScrollingStopsAtTheTopInsetAndAtTheEnd) {
    double far = std::numeric_limits<double>::max() / 4;
    // At the top (origin -52) up, page up and Home stay there.
    for (double delta : {-40.0, -208.0, -far}) {
        EXPECT_EQ(ScreenRootView::scrolledOrigin(-52, delta, 1000, 300, 52, 10), -52);
    }
    // The lowest origin is the document less the clip height plus the bottom inset: 1000 - 300 +
    // 10 = 710.
    EXPECT_EQ(ScreenRootView::scrolledOrigin(0, far, 1000, 300, 52, 10), 710);
    // A document shorter than the clip view: both ends are the top.
    EXPECT_EQ(ScreenRootView::scrolledOrigin(-52, far, 100, 300, 52, 10), -52);
    // The end of this short document would be 100 - 300 + 10 = -190, which lies above the top
    // origin of -52, so the top wins.
    EXPECT_EQ(ScreenRootView::scrolledOrigin(-52, -far, 100, 300, 52, 10), -52);
}

TEST(ScreenRoot, KeysScrollTheHostedPageAndPassOnWithoutOne) {
    ScreenRootView bare;
    auto pass = key(Qt::Key_Down);
    // Accepted beforehand, so the false below shows that delivery really left the event ignored.
    pass.accept();
    QApplication::sendEvent(&bare, &pass);
    EXPECT_FALSE(pass.isAccepted()) << "no scroll view: the key goes on up the chain";

    ScreenRootView root;
    auto* document = new PageDocumentView;
    document->setMinimumHeight(1000);
    PageScrollView* scroll = makePageScrollView(document);
    scroll->setContentInsets(20, 10);
    root.setContent(scroll);
    auto* extra = new QWidget(root.container());
    root.resize(400, 300);
    root.show();
    EXPECT_EQ(root.scrollView(), scroll);
    EXPECT_EQ(root.container()->children().indexOf(scroll), 0)
        << "content goes below the container's own views";
    Q_UNUSED(extra);
    EXPECT_EQ(document->width(), scroll->viewport()->width());
    EXPECT_EQ(scroll->origin(), -20);

    auto down = key(Qt::Key_Down);
    QApplication::sendEvent(&root, &down);
    EXPECT_TRUE(down.isAccepted());
    EXPECT_EQ(scroll->origin(), 20);
    auto end = key(Qt::Key_End);
    QApplication::sendEvent(&root, &end);
    EXPECT_EQ(scroll->origin(), 1000 - scroll->clipHeight() + 10);
    auto home = key(Qt::Key_Home);
    QApplication::sendEvent(&root, &home);
    EXPECT_EQ(scroll->origin(), -20);
}

TEST(PageColumn, PaddingShrinksOnNarrowPagesAndSectionsStackWithTheirGaps) {
    QWidget host;
    PageColumn column(&host, 1100);
    EXPECT_EQ(column.padding(), 36);
    // The width limit is 1100 less the padding on both sides, 1100 - 2 * 24 = 1052 here and 1100 -
    // 2 * 36 = 1028 with the wide padding. The width passed in only picks the padding, and 1100
    // itself already counts as wide.
    column.updatePadding(1099);
    EXPECT_EQ(column.padding(), 24);
    EXPECT_EQ(column.maxWidth(), 1052);
    column.updatePadding(800);
    EXPECT_EQ(column.padding(), 24);
    column.updatePadding(1100);
    EXPECT_EQ(column.padding(), 36);
    EXPECT_EQ(column.maxWidth(), 1028);

    auto* first = new QWidget;
    first->setFixedHeight(50);
    auto* second = new QWidget;
    second->setFixedHeight(30);
    column.append(first, 99);
    column.append(second, 16);
    host.resize(1400, 400);
    host.show();
    // Runs the layout now; otherwise the new geometry would wait for a posted layout request.
    host.layout()->activate();
    QRect stack = column.stack()->geometry();
    EXPECT_EQ(stack.width(), 1028);
    EXPECT_EQ(stack.x(), (1400 - 1028) / 2);
    EXPECT_EQ(stack.y(), 24);
    EXPECT_EQ(first->y(), 0) << "the first section gets no gap above it";
    EXPECT_EQ(second->y(), 50 + 16);
    EXPECT_EQ(first->width(), 1028);
    // 24 above the stack, 50 + 16 + 30 = 96 for the sections and their gap, and 48 below.
    EXPECT_EQ(host.layout()->heightForWidth(1400), 24 + 96 + 48);

    host.resize(600, 400);
    host.layout()->activate();
    EXPECT_EQ(column.stack()->width(), 600 - 2 * 36) << "padding follows updatePadding, not the host";

    column.removeAll();
    EXPECT_EQ(column.stack()->layout()->count(), 0);
}
