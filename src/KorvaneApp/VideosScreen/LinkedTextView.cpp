/*
 * Lays three strings into one centred block of a text document, the middle one as an anchor, and
 * fixes the widget's size to the result. The constructor stores the strings and then builds; an
 * appearance change builds again from the same strings. A click on the anchor arrives as a signal
 * and runs the stored action.
 */
#include "KorvaneApp/VideosScreen/LinkedTextView.h"

#include "KorvaneApp/Widgets/Brand.h"
#include "UI/Appearance.h"
#include "UI/SystemColor.h"

#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <cmath>

namespace korvane {

LinkedTextView::LinkedTextView(const std::string& prefix, const std::string& link, const std::string& suffix,
                               std::function<void()> action, QWidget* parent)
    : ReadOnlyTextView(Links::clickable, parent)
    , prefix_(prefix)
    , link_(link)
    , suffix_(suffix)
    , action_(std::move(action)) {
    // The text has a single anchor, so the URL need not be looked at. With an empty action a click
    // does nothing.
    QObject::connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl&) {
        if (action_) {
            action_();
        }
    });
    build();
}

const QUrl& LinkedTextView::uploadLink() {
    static const QUrl link(QStringLiteral("korvane-internal:upload"));
    return link;
}

void LinkedTextView::build() {
    // The text is laid in with character formats, never as markup, so no part of it is read as
    // a tag.
    QTextDocument* doc = document();
    // Emptied first, so that a rebuild replaces the text and does not append a second copy.
    doc->clear();
    doc->setDefaultFont(Brand::font(13, FontWeight::regular()).qfont());
    QTextCursor cursor(doc);
    QTextBlockFormat block;
    block.setAlignment(Qt::AlignHCenter);
    cursor.setBlockFormat(block);
    QTextCharFormat base;
    base.setFont(Brand::font(13, FontWeight::regular()).qfont());
    // The colours are resolved to fixed values here and stay in the inserted text, which is why
    // event() has to rebuild when the appearance changes.
    base.setForeground(SystemColor::secondaryLabel().resolve(this));
    QTextCharFormat link = base;
    link.setAnchor(true);
    link.setAnchorHref(uploadLink().toString());
    link.setForeground(SystemColor::controlAccent().resolve(this));
    cursor.insertText(QString::fromStdString(prefix_), base);
    cursor.insertText(QString::fromStdString(link_), link);
    cursor.insertText(QString::fromStdString(suffix_), base);
    // The width goes in before the size is read, since the wrapping decides the height. A height
    // of 31.2 becomes 32, so the last line is not cut; 16 is the least.
    doc->setTextWidth(textWidth);
    const int height = std::max(16, static_cast<int>(std::ceil(doc->size().height())));
    setFixedSize(textWidth, height);
}

bool LinkedTextView::event(QEvent* event) {
    if (Appearance::affects(event)) {
        build();
    }
    return ReadOnlyTextView::event(event);
}

} // namespace korvane
