/*
 * Hosts a screen's page and turns keys into scrolling. setContent remembers a page that is a
 * PageScrollView; keyPressEvent then has pageDelta say how far a key moves and scrolledOrigin
 * where that lands. Other keys go on to QWidget.
 */
#include "KorvaneApp/Widgets/ScreenRootView.h"

#include "KorvaneApp/Widgets/PageScrollView.h"
#include "KorvaneApp/Widgets/PinLayout.h"

#include <QKeyEvent>
#include <algorithm>
#include <limits>

namespace korvane {

ScreenRootView::ScreenRootView(QWidget* parent)
    : QWidget(parent)
    , container_(new QWidget()) {
    pinSubview(this, container_);
    // It holds the keyboard so that the page keys reach its page, but it is no control to stop at.
    setFocusPolicy(Qt::ClickFocus);
}

void ScreenRootView::setContent(QWidget* view) {
    pinSubview(container_, view);
    view->lower(); // below the container's other subviews
    if (auto* scroll = dynamic_cast<PageScrollView*>(view)) {
        scrollView_ = scroll;
    }
}

std::optional<double> ScreenRootView::pageDelta(const QKeyEvent& key, double clipHeight, double topInset) {
    // A page step keeps 40 of the old view in sight and leaves out the top inset: a clip of 600
    // with an inset of 50 moves 510. A very low clip still moves 40.
    double page = std::max(clipHeight - topInset - 40, 40.0);
    // Passes either end of any real document, so scrolledOrigin's clamp decides; the quarter keeps
    // origin + delta from overflowing.
    double far = std::numeric_limits<double>::max() / 4;
    switch (key.key()) {
    case Qt::Key_Down:
        return 40;
    case Qt::Key_Up:
        return -40;
    case Qt::Key_PageDown:
        return page;
    case Qt::Key_PageUp:
        return -page;
    case Qt::Key_Home:
        return -far;
    case Qt::Key_End:
        return far;
    default:
        break;
    }
    if (key.text() == QStringLiteral(" ") || (key.key() == Qt::Key_Space && key.text().isEmpty())) {
        return key.modifiers().testFlag(Qt::ShiftModifier) ? -page : page;
    }
    return std::nullopt;
}

double ScreenRootView::scrolledOrigin(double origin, double delta, double documentHeight, double clipHeight,
                                      double topInset, double bottomInset) {
    double lowest = -topInset;
    // std::clamp needs lowest <= highest. A document of 300 in a clip of 500 with a top inset of
    // 50 and no bottom one would give -200; the max makes it -50, so a short page stays at its
    // top.
    double highest = std::max(documentHeight - clipHeight + bottomInset, -topInset);
    return std::clamp(origin + delta, lowest, highest);
}

void ScreenRootView::keyPressEvent(QKeyEvent* event) {
    PageScrollView* scroll = scrollView_;
    if (!scroll) {
        QWidget::keyPressEvent(event);
        return;
    }
    auto delta = pageDelta(*event, scroll->clipHeight(), scroll->topInset());
    if (!delta) {
        QWidget::keyPressEvent(event);
        return;
    }
    scroll->scrollToOrigin(scrolledOrigin(scroll->origin(), *delta, scroll->documentHeight(),
                                          scroll->clipHeight(), scroll->topInset(), scroll->bottomInset()));
    event->accept();
}

} // namespace korvane
