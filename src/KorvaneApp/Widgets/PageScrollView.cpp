/*
 * Scrolls one document vertically inside a canvas widget that is taller than the document by the
 * two insets. layoutDocument() sets both geometries, and it runs at construction, on a change of
 * insets, on a resize and when the document asks for a new layout. Positions are given in document
 * coordinates, so they differ from the scroll bar's value by the top inset.
 */
#include "KorvaneApp/Widgets/PageScrollView.h"

#include <QEvent>
#include <QScrollBar>
#include <cmath>

namespace korvane {

PageScrollView::PageScrollView(QWidget* document, QWidget* parent)
    : QScrollArea(parent)
    , document_(document)
    , canvas_(new QWidget()) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(false);
    canvas_->setAutoFillBackground(false);
    // The canvas is sized by layoutDocument(); a resizable scroll area would stretch it to the
    // viewport and override that size.
    setWidgetResizable(false);
    // The canvas holds the document and the inset room around it.
    document_->setParent(canvas_);
    setWidget(canvas_);
    document_->installEventFilter(this);
    layoutDocument();
}

void PageScrollView::setContentInsets(double top, double bottom) {
    top_ = top;
    bottom_ = bottom;
    layoutDocument();
}

double PageScrollView::clipHeight() const {
    return viewport()->height();
}

double PageScrollView::documentHeight() const {
    return document_ ? document_->height() : 0;
}

double PageScrollView::origin() const {
    // With a top inset of 20, a bar value of 0 gives -20 and a value of 20 gives 0, the document's
    // own top edge.
    return verticalScrollBar()->value() - top_;
}

void PageScrollView::scrollToOrigin(double y) {
    // Reverses origin() and rounds to whole pixels; the scroll bar clamps a value outside its
    // range.
    verticalScrollBar()->setValue(static_cast<int>(std::lround(y + top_)));
}

void PageScrollView::layoutDocument() {
    int width = viewport()->width();
    int height =
        document_->hasHeightForWidth() ? document_->heightForWidth(width) : document_->sizeHint().height();
    height = std::max(height, document_->minimumHeight());
    document_->setGeometry(0, static_cast<int>(top_), width, height);
    canvas_->resize(width, static_cast<int>(std::ceil(top_ + height + bottom_)));
}

void PageScrollView::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    layoutDocument();
}

bool PageScrollView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == document_ && event->type() == QEvent::LayoutRequest) {
        layoutDocument();
    }
    return QScrollArea::eventFilter(watched, event);
}

PageScrollView* makePageScrollView(QWidget* document) {
    return new PageScrollView(document);
}

} // namespace korvane
