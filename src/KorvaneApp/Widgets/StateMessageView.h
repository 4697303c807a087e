#pragma once

#include "UI/Animation.h"

#include <QWidget>
#include <string>

class QAbstractButton;
class QVBoxLayout;

namespace korvane {

class FittingLabel;
class ImageView;
class Label;

// What fills a page or pane when there is nothing to show, something failed or nothing is
// selected: a symbol, a title, an optional message and an optional button, centred.
class StateMessageView : public QWidget {
public:
    StateMessageView(const std::string& symbol, const std::string& title, const std::string& message,
                     QAbstractButton* button = nullptr, QWidget* parent = nullptr);

    ImageView* icon() const { return icon_; }
    Label* titleLabel() const { return titleLabel_; }
    Label* messageLabel() const { return messageLabel_; }
    QWidget* stack() const { return stack_; }
    QVBoxLayout* stackLayout() const;
    QAbstractButton* button() const { return button_; }

    // Shows `view` in place of the message, before the button.
    void setDetailView(QWidget* view);

    // The width texts wrap at in a view of that width.
    static double wrapWidth(double viewWidth);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutStack();

    ImageView* icon_;
    Label* titleLabel_;
    Label* messageLabel_;
    QWidget* stack_;
    QAbstractButton* button_;
};

// A grey rounded block that pulses gently while content loads.
class SkeletonView : public QWidget {
public:
    explicit SkeletonView(QWidget* parent = nullptr);

    double cornerRadius() const { return cornerRadius_; }
    QColor fillColor() const;
    const KeyedAnimations& animations() const { return animations_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    void windowChanged();

    double cornerRadius_ = 14;
    bool inWindow_ = false;
    KeyedAnimations animations_;
};

// The placeholder cell of the library and video grids, registered under "skeleton".
struct SkeletonItem {
    static const std::string& identifier();
};

} // namespace korvane
