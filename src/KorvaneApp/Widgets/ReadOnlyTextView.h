#pragma once

#include <QTextBrowser>

namespace korvane {

// Read-only rich text laid on its parent's background: no frame, no scroll bars, no document
// margin, its height the text's. It never follows a link itself and never loads what the text
// names (a picture, a style sheet). With `Links::clickable` a clicked link comes out of
// `anchorClicked` for the owner to act on; with `Links::inert` links are only text. The text can
// be selected either way. Having nothing of its own to scroll, it leaves the keys that scroll
// (Page Up and Down, the arrows, Home and End) to the scrolling page around it, also once a
// click on the text gave it the keyboard.
class ReadOnlyTextView : public QTextBrowser {
public:
    enum class Links { clickable, inert };

    explicit ReadOnlyTextView(Links links, QWidget* parent = nullptr);

    QVariant loadResource(int type, const QUrl& name) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace korvane
