#pragma once

#include "Concurrency/Event.h"
#include "UI/DynamicColor.h"
#include "UI/HoverTracker.h"
#include "UI/Image.h"

#include <QAbstractButton>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

class Label;

// The dark glass the picture controls stand on, alike in light and dark.
struct TobrinGlass {
    static const DynamicColor& fill();
    static const DynamicColor& stroke();
    static const DynamicColor& ink();
};

// The capsule action of a picture card: a symbol and a title in two tones. A disabled pill is
// drawn faded, without hover tint or border.
class TobrinActionPill : public QAbstractButton {
public:
    enum class Tone { primary, secondary };

    TobrinActionPill(std::string text, std::optional<std::string> symbol, Tone tone,
                     QWidget* parent = nullptr);

    Tone tone() const { return tone_; }
    const std::string& text() const { return text_; }
    const std::optional<std::string>& symbol() const { return symbol_; }
    bool isHovering() const { return hovering_; }
    // Changes label and symbol; the same pair again changes nothing.
    void setContent(std::string text, std::optional<std::string> symbol);

    QColor backgroundColor() const;
    QColor borderColor() const;
    double alphaValue() const { return isEnabled() ? 1.0 : 0.45; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    QColor titleColor() const;

    Tone tone_;
    std::string text_;
    std::optional<std::string> symbol_;
    std::optional<Image> image_;
    bool hovering_ = false;
    HoverTracker hover_;
};

// A round symbol button of 28 points on glass over a picture.
class TobrinGlassButton : public QAbstractButton {
public:
    TobrinGlassButton(const std::string& symbol, const std::string& label, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<Image> image_;
};

// One segment of a compare switch.
class TobrinGlassSegment : public QAbstractButton {
public:
    TobrinGlassSegment(std::string text, double height, QWidget* parent = nullptr);

    bool isOn() const { return isOn_; }
    void setOn(bool on);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string text_;
    double height_;
    bool isOn_ = false;
};

// Two (or more) glass segments of which one is selected; the arrow keys move the selection.
class TobrinCompareSwitch : public QWidget {
public:
    TobrinCompareSwitch(const std::vector<std::string>& texts, int selected, const std::string& label,
                        QWidget* parent = nullptr);

    Event<int> onSelect;
    int selected() const { return selected_; }
    const std::vector<TobrinGlassSegment*>& segments() const { return segments_; }
    // Selects a segment and reports it; an index outside or already selected does nothing.
    void select(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::vector<TobrinGlassSegment*> segments_;
    int selected_;
};

// Which model made a picture, as a small chip read "Made with …".
class TobrinModelChip : public QWidget {
public:
    explicit TobrinModelChip(const std::string& modelLabel, QWidget* parent = nullptr);
    Label* label() const { return label_; }

private:
    Label* label_;
};

// A small monospaced tag, on glass over a picture or outlined on a card.
class TobrinTagView : public QWidget {
public:
    TobrinTagView(const std::string& text, bool onGlass, QWidget* parent = nullptr);
    Label* label() const { return label_; }

private:
    Label* label_;
};

} // namespace korvane
