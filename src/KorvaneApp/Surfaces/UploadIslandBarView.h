#pragma once

#include "KorvaneUploadText/UploadIslandModel.h"
#include "UI/Animation.h"

#include <QWidget>

namespace korvane {

// The island's thin progress bar: a filled share from the left, a warning-coloured tail at the
// right end, or a highlight sweeping across when no share can be given. The fill and the tail
// glide to new lengths; the sweep is added once and keeps running while the bar stays
// indeterminate (never under reduce motion, never before the bar has a width).
class UploadIslandBarView : public QWidget {
public:
    explicit UploadIslandBarView(QWidget* parent = nullptr);

    const UploadIslandModel::Bar& bar() const { return bar_; }
    void setBar(const UploadIslandModel::Bar& bar);
    void setCornerRadius(double radius);

    // Where the parts are drawn now, in the view's coordinates (empty when hidden).
    QRectF fillRect() const;
    QRectF tailRect() const;
    QRectF sweepRect() const;
    QColor fillColor() const;
    const KeyedAnimations& animations() const { return animations_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void relayout();
    void updateSweep();
    double share() const;

    UploadIslandModel::Bar bar_;
    double fillWidth_ = 0;
    double tailWidth_ = 0;
    double cornerRadius_ = 0;
    KeyedAnimations animations_;
};

} // namespace korvane
