#pragma once

#include "UI/ControlSize.h"
#include "UI/HoverTracker.h"
#include "UI/Image.h"

#include <QAbstractButton>
#include <QPainterPath>
#include <memory>
#include <optional>
#include <string>

namespace korvane {

// The capsule push button of every screen: an optional symbol before its title, four tones,
// two sizes, a fill that darkens 5 % toward its ink under the pointer and 10 % while pressed,
// and a capsule focus ring. Connect to `clicked()` for its action.
class PillButton : public QAbstractButton {
public:
    enum class Tone { primary, secondary, destructive, plain };
    enum class Size { small, regular };
    enum class ImagePosition { noImage, imageOnly, imageLeading, imageTrailing };

    explicit PillButton(const std::string& title, std::optional<std::string> symbol = std::nullopt,
                        Tone tone = Tone::secondary, Size size = Size::regular, QWidget* parent = nullptr);
    ~PillButton() override;

    std::string title() const { return text_; }
    void setTitle(const std::string& title);
    Tone tone() const { return tone_; }
    void setTone(Tone tone);
    Size size() const { return size_; }
    const std::optional<std::string>& symbol() const { return symbol_; }
    void setSymbol(std::optional<std::string> symbol);
    // An explicit image shown instead of the symbol.
    void setGlyph(std::optional<Image> glyph);
    // The image after the title rather than before it (a key equivalent beside its command).
    bool imageTrailing() const { return imageTrailing_; }
    void setImageTrailing(bool trailing);
    ControlSize controlSize() const { return controlSize_; }
    void setControlSize(ControlSize size);
    bool isHighlighted() const { return isDown(); }
    void setHighlighted(bool highlighted);
    bool isHovering() const { return hovering_; }
    // A plain pill drawn with a 1-point border in the control border colour, as the sign-in
    // screen's Back button is; other tones have their border anyway.
    bool isOutlined() const { return outlined_; }
    void setOutlined(bool outlined);

    // What the button shows and how it is drawn, as last computed.
    const std::string& displayedTitle() const { return displayedTitle_; }
    const std::optional<Image>& image() const { return image_; }
    ImagePosition imagePosition() const { return imagePosition_; }
    QColor fillColor() const { return fill_; }
    QColor borderColor() const { return border_; }
    QColor titleColor() const;
    double alphaValue() const { return isEnabled() ? 1.0 : 0.45; }
    double cornerRadius() const { return height() / 2.0; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    struct Metrics {
        int height;
        int widthPadding;
        int iconOnlySide;
        double titleSize;
        double symbolSize;
    };
    static Metrics metrics(Size size);

protected:
    // Rebuild title, image and metrics; re-resolve fill and border. Subclasses may extend them.
    virtual void updateContent();
    virtual void updateColors();

    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    bool outlined_ = false;
    void followDown();
    double naturalWidth() const;

    Tone tone_;
    Size size_;
    std::string text_;
    std::optional<std::string> symbol_;
    std::optional<Image> glyph_;
    bool imageTrailing_ = false;
    bool hovering_ = false;
    ControlSize controlSize_ = ControlSize::regular;
    std::string displayedTitle_;
    mutable std::optional<double> titleAdvance_;
    std::optional<Image> image_;
    ImagePosition imagePosition_ = ImagePosition::noImage;
    QColor fill_ = QColor(0, 0, 0, 0);
    QColor border_ = QColor(0, 0, 0, 0);
    bool lastDown_ = false;
    // Last, so that hover ends before anything its callbacks touch.
    HoverTracker hover_;
};

} // namespace korvane
