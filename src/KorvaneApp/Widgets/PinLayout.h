#pragma once

#include <QLayout>
#include <QMargins>
#include <optional>
#include <vector>

class QWidget;

namespace korvane {

// The layout behind the container helpers below: each subview is pinned to the container's
// edges, stretched across it and centred vertically, or centred both ways.
class PinLayout : public QLayout {
public:
    enum class Mode { pinned, centeredVertically, centered };

    explicit PinLayout(QWidget* container);
    ~PinLayout() override;

    void add(QWidget* view, Mode mode, QMarginsF insets, std::optional<double> maxWidth = std::nullopt);

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override { return static_cast<int>(entries_.size()); }
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

    // The frame a centred subview gets in a container: its own width (up to `maxWidth`),
    // narrowed to keep 24-point side margins only as far as the view lets itself be narrowed,
    // and centred even when that overflows the container.
    static QRect centeredFrame(QSize container, QSize hint, int minimumWidth, std::optional<double> maxWidth,
                               const QLayoutItem* item = nullptr);

private:
    struct Entry {
        QLayoutItem* item;
        Mode mode;
        QMarginsF insets;
        std::optional<double> maxWidth;
    };
    std::vector<Entry> entries_;
};

// Adds `view` to `container` and pins its edges to the container's, inset as given.
void pinSubview(QWidget* container, QWidget* view, double top = 0, double left = 0, double bottom = 0,
                double right = 0);
// Adds `view` stretched between the insets and centred vertically at its own height.
void pinSubviewCenteredVertically(QWidget* container, QWidget* view, double leading = 0, double trailing = 0);
// Adds `view` centred in `container`, at most `maxWidth` wide when given.
void centerSubview(QWidget* container, QWidget* view, std::optional<double> maxWidth = std::nullopt);

} // namespace korvane
