#pragma once

#include "UI/ControlSize.h"
#include "UI/HoverTracker.h"
#include "UI/Image.h"

#include <QComboBox>
#include <QPainterPath>
#include <QRectF>
#include <optional>

namespace korvane {

class ImageView;

// Where a chip draws its title: inside its frame, clear of the chevron on the right.
struct ChipPopUpCell {
    struct Insets {
        double leading = 5;
        double trailing = 26;
    };
    Insets insets;

    QRectF titleRect(const QRectF& frame) const {
        return frame.adjusted(insets.leading, 0, -insets.trailing, 0);
    }
};

// The pop-up menu button styled as a chip: a capsule with the chosen item's title on the left
// (after an optional image) and a small chevron on the right. Fill it like any combo box; `activated` is its
// action. A pull-down chip keeps its first item as its title and offers the others as commands.
class ChipPopUpButton : public QComboBox {
public:
    explicit ChipPopUpButton(bool pullsDown = false, QWidget* parent = nullptr);
    ~ChipPopUpButton() override;

    const ChipPopUpCell& cell() const { return cell_; }
    ImageView* chevron() const { return chevron_; }
    ControlSize controlSize() const { return controlSize_; }
    void setControlSize(ControlSize size);
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted);
    bool isHovering() const { return hovering_; }

    // The layer's fill and border as last computed; no fill until the chip is first shown.
    const std::optional<QColor>& fillColor() const { return fill_; }
    QColor borderColor() const { return border_; }
    double alphaValue() const { return isEnabled() ? 1.0 : 0.5; }
    QString displayedTitle() const;
    // An image before the title, tinted like it; alone when the title is empty.
    void setImage(std::optional<Image> image);
    const std::optional<Image>& image() const { return image_; }
    // Where the image is drawn, in the chip's coordinates; empty without an image.
    QRectF imageRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    void showPopup() override;
    void hidePopup() override;

protected:
    virtual void updateColors();

    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void placeChevron();

    ImageView* chevron_;
    std::optional<Image> image_;
    bool hovering_ = false;
    bool pullsDown_;
    bool highlighted_ = false;
    ChipPopUpCell cell_;
    ControlSize controlSize_ = ControlSize::regular;
    std::optional<QColor> fill_;
    QColor border_ = QColor(0, 0, 0, 0);
    // Last, so that hover ends before anything its callbacks touch.
    HoverTracker hover_;
};

} // namespace korvane
