#pragma once

#include "UI/Animation.h"
#include "UI/DynamicColor.h"

#include <QPainterPath>
#include <QWidget>
#include <array>

namespace korvane {

// The round check mark in a tile's corner: invisible at rest, an empty translucent disc when
// the tile offers selection, a filled accent disc with a tick when selected, popping in with a
// slightly springy scale. Purely visual: it takes no mouse events and is no accessibility
// element.
class SelectionCheckView : public QWidget {
public:
    enum class State { hidden, offered, checked };

    explicit SelectionCheckView(double diameter, QWidget* parent = nullptr);

    State state() const { return state_; }
    void setState(State state, bool animated);
    double diameter() const { return diameter_; }

    // The drawn properties, as the last refresh set them.
    double holderOpacity() const { return holderOpacity_; }
    QColor discFill() const;
    QColor discStroke() const;
    bool isTickVisible() const { return state_ == State::checked; }
    QColor tickColor() const;
    double tickLineWidth() const;
    std::array<QPointF, 3> tickPoints() const;
    QPainterPath discPath() const;
    const KeyedAnimations& animations() const { return animations_; }

    static constexpr double fadeDuration = 0.16;
    static constexpr double popDuration = 0.2;
    static constexpr TimingCurve popCurve{0.3, 1.45, 0.6, 1.0};

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    DynamicColor tint_;
    DynamicColor ink_;
    State state_ = State::hidden;
    double diameter_;
    double holderOpacity_ = 0;
    KeyedAnimations animations_;
};

// The accent border around a selected or highlighted tile, inside the ring's bounds.
class SelectionRingView : public QWidget {
public:
    explicit SelectionRingView(QWidget* parent = nullptr);

    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double radius);
    double lineWidth() const { return lineWidth_; }
    void setLineWidth(double width);
    const DynamicColor& tint() const { return tint_; }
    void setTint(const DynamicColor& tint);
    bool isOn() const { return isOn_; }
    void setOn(bool on);

    double borderWidth() const { return isOn_ ? lineWidth_ : 0; }
    QColor borderColor() const { return tint_.resolve(this); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    double cornerRadius_ = 6;
    double lineWidth_ = 3;
    DynamicColor tint_;
    bool isOn_ = false;
};

} // namespace korvane
