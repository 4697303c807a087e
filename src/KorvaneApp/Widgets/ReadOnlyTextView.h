#pragma once

#include <QTextBrowser>

namespace korvane {

// Read-only rich text laid on its parent's background: no frame, no scroll bars, no document
// margin, its height the text's. It never follows a link itself and never loads what the text
// names (a picture, a style sheet). With `Links::clickable` a clicked link comes out of
// `anchorClicked` for the owner to act on; with `Links::inert` links are only text. The text can
// be selected either way.
class ReadOnlyTextView : public QTextBrowser {
public:
    enum class Links { clickable, inert };

    explicit ReadOnlyTextView(Links links, QWidget* parent = nullptr);

    QVariant loadResource(int type, const QUrl& name) override;
};

} // namespace korvane
