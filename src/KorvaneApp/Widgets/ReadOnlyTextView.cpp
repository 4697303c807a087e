#include "KorvaneApp/Widgets/ReadOnlyTextView.h"

#include <QImage>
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

} // namespace korvane
