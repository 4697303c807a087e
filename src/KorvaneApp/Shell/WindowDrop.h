#pragma once

#include "UI/Animation.h"

#include <QList>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <optional>

class QGraphicsOpacityEffect;
class QMimeData;

namespace korvane {

class ImageView;
class Label;

// What covers the window while files are dragged over it: a frosted backdrop, a dashed frame, the
// upload arrow (a warning sign for too many items), a title and a line under it. Clicks pass
// through it. GUI thread only.
class DropOverlayView final : public QWidget {
public:
    explicit DropOverlayView(QWidget* parent = nullptr);

    // Sets the texts and the look, then fades in unless already on show.
    void show(const QString& title, const QString& subtitle, bool warning);
    // Hidden at once, at full opacity for the next time.
    void hideNow();

    bool warning() const { return warning_; }
    QString titleText() const;
    QString subtitleText() const;
    // The frame's colour in the view's own appearance.
    QColor tint() const;
    double opacity() const;
    const KeyedAnimations& animations() const { return animations_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    ImageView* arrow_;
    Label* title_;
    Label* subtitle_;
    bool warning_ = false;
    QGraphicsOpacityEffect* fade_;
    KeyedAnimations animations_;
};

// The main window's content root: it takes file drags from other programs, shows the overlay
// while one is over it and hands dropped files to its actions; without actions it refuses every
// drag. Its other children fill it, the overlay above them all. GUI thread only.
class WindowDropView final : public QWidget {
public:
    static constexpr int itemLimit = 5000;

    struct Actions {
        // The overlay's title for a drag that can be dropped.
        std::function<QString()> title;
        std::function<void(QList<QUrl>)> drop;
        // The refusal of a drop with too many items.
        std::function<void(QString)> refuse;
    };

    explicit WindowDropView(QWidget* parent = nullptr);

    void setActions(std::optional<Actions> actions) { actions_ = std::move(actions); }
    DropOverlayView* overlay() const { return overlay_; }

    // The file URLs the drag carries, in order; other URLs are left out.
    static QList<QUrl> fileURLs(const QMimeData* data);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void childEvent(QChildEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutChildren();

    std::optional<Actions> actions_;
    DropOverlayView* overlay_ = nullptr;
};

} // namespace korvane
