#pragma once

#include <QRectF>
#include <QSizeF>
#include <QWidget>
#include <optional>
#include <string>
#include <vector>

class QImage;
class QVBoxLayout;

namespace korvane {

class Label;
class Font;
class DynamicColor;

// The camera pages' wrapping label of a text in a font and colour; it wraps at the width its layout
// gives it.
Label* makeCameraTextLabel(const std::string& text, const Font& font, const DynamicColor& color);
// An empty view that takes the spare width of a row.
QWidget* makeCameraFlexibleSpace();
// Takes a view out of its layout and parent; it is deleted once control returns to the loop
// unless it is among `kept`, so that a button may replace the view it sits in from its own click.
void retireCameraView(QWidget* view, const std::vector<QWidget*>& kept);
// Paints the rounded box of a card or pill: the control background inside a hairline of the
// separator colour, both in the view's appearance.
void paintCameraBox(QWidget* view, double radius);
// Paints a picture as the camera screens show one: a black panel with rounded corners and
// `image`, when there is one, smoothly scaled into `place`, clipped to the corners.
void paintCameraPicture(QWidget* view, double radius, const QImage& image, const QRectF& place);

// Line breaking of a flow of items: each item after the first of a line that would pass the
// width starts a new line; an item wider than the width stands alone and is cut to it. Hidden
// items (no size) take no place; with none visible the height is 0.
struct CameraFlow {
    std::vector<std::optional<QRectF>> frames;
    double height = 0;

    static CameraFlow layout(const std::vector<std::optional<QSizeF>>& sizes, double width, double spacing,
                             double rowSpacing);
};

// The cells of a grid, line by line: indexes of the views in order, the last line filled up with
// empty cells (none).
std::vector<std::vector<std::optional<std::size_t>>> cameraGridLines(std::size_t count, int columns);

// A rounded card of rows with a hairline between each two.
class CameraCardView : public QWidget {
public:
    CameraCardView(const std::vector<QWidget*>& rows, QMarginsF insets, QWidget* parent = nullptr);

    // Replaces the rows (the old ones are deleted once control returns to the loop).
    void setRows(const std::vector<QWidget*>& rows);
    QWidget* stack() const { return stack_; }
    std::vector<QWidget*> rows() const;
    int separatorCount() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    QVBoxLayout* stackLayout() const;

    QWidget* stack_;
};

// Items laid out in lines as wide as the view allows; its height follows the lines.
class CameraFlowView : public QWidget {
public:
    explicit CameraFlowView(QWidget* parent = nullptr);
    ~CameraFlowView() override;

    double spacing = 8;
    double rowSpacing = 8;
    double contentHeight() const;
    // Replaces the items (the old ones are deleted once control returns to the loop).
    void setItems(const std::vector<QWidget*>& items);
    std::vector<QWidget*> items() const;
};

// A titled group of views in one column, each as wide as the group.
QWidget* makeCameraSection(const std::optional<std::string>& title, const std::vector<QWidget*>& views,
                           double spacing);
// A settings row: the title (over its detail when there is one), then the controls at the end.
QWidget* makeCameraRow(const std::string& title, const std::vector<QWidget*>& controls,
                       const std::optional<std::string>& detail = std::nullopt);
// Equal-width cells, `columns` to a line, 12 points apart; an empty view for no views.
QWidget* makeCameraGrid(const std::vector<QWidget*>& views, int columns);
Label* makeCameraValueLabel(const std::string& text,
                            const std::optional<std::string>& toolTip = std::nullopt);
Label* makeCameraFootnote(const std::string& text);

// An inline warning: a triangle and the message on a faint danger-coloured ground.
class CameraNoticeView : public QWidget {
public:
    explicit CameraNoticeView(const std::string& message, QWidget* parent = nullptr);

    Label* label() const { return label_; }
    QWidget* icon() const { return icon_; }
    std::string message() const;
    void setMessage(const std::string& message);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    Label* label_;
    QWidget* icon_;
};

} // namespace korvane
