#pragma once

#include <QWidget>

namespace korvane {

// The document view of a scrolling page: content is laid out from the top down (Qt's own
// coordinates already grow downward, so this is a plain container that says what it is for).
class PageDocumentView : public QWidget {
public:
    using QWidget::QWidget;
};

// The same kind of top-down container for content that is not a page (settings panes, the
// island's content, popovers).
class FlippedView : public QWidget {
public:
    using QWidget::QWidget;
};

} // namespace korvane
