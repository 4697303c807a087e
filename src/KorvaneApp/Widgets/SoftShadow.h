#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QWidget>
#include <vector>

namespace korvane {

// The soft shadow of a rounded card that fills its widget edge to edge (the assistant's composer):
// what the card's own bounds cannot hold, since a widget draws only inside them, and its slot fits
// it exactly. The shadow lives in the card's nearest ancestor with room for it, just over the
// card's own branch, and paints only outside the card's rounded outline, so it never covers the
// card; it follows the card as it (or what holds it) moves, resizes, hides or is pinned into
// another slot. It takes no clicks and no focus, and goes with the card.
class SoftShadow final : public QWidget {
public:
    struct Style {
        double cornerRadius = 0;
        // How far the shadow fades out around the card's outline, in points.
        double blur = 0;
        // Where the shadow stands against the card (positive y: below it).
        QPointF offset;
        QColor color;
    };

    static SoftShadow* beneath(QWidget* card, Style style);

    QWidget* card() const { return card_; }
    const Style& style() const { return style_; }
    // Where the shadow is drawn, in its parent's coordinates; empty while the card is not shown.
    QRect shadowRect() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    SoftShadow(QWidget* card, Style style);
    void follow();
    void place();
    const QImage& shadowImage(QSize cardSize);

    QPointer<QWidget> card_;
    Style style_;
    // The card and the ancestors between it and the shadow's parent, each watched for moves.
    std::vector<QPointer<QWidget>> watched_;
    QImage image_;
    QSize imageFor_;
};

} // namespace korvane
