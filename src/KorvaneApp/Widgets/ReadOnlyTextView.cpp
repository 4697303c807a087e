#include "KorvaneApp/Widgets/ReadOnlyTextView.h"

#include <QImage>
#include <QKeyEvent>
#include <QScrollBar>
#include <QString>
#include <QTextDocument>

namespace korvane {

ReadOnlyTextView::ReadOnlyTextView(Links links, QWidget* parent)
    : QTextBrowser(parent) {
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setReadOnly(true);
    setTextInteractionFlags(links == Links::clickable ? Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse
                                                      : Qt::TextSelectableByMouse);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QTextBrowser { background: transparent; }"));
    document()->setDocumentMargin(0);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QVariant ReadOnlyTextView::loadResource(int type, const QUrl&) {
    // An empty answer of the kind asked for: to no answer at all the document would read a local
    // file the address names itself.
    if (type == QTextDocument::ImageResource) {
        return QImage();
    }
    return QString();
}

void ReadOnlyTextView::keyPressEvent(QKeyEvent* event) {
    // The read-only text's own handling takes these to its scroll bar even when that has no
    // range, and the page never hears them.
    const QScrollBar* bar = verticalScrollBar();
    const bool scrollsItself = bar && bar->maximum() > bar->minimum();
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    switch (event->key()) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
        if (!scrollsItself && plain) {
            event->ignore();
            return;
        }
        break;
    default:
        break;
    }
    QTextBrowser::keyPressEvent(event);
}

} // namespace korvane
