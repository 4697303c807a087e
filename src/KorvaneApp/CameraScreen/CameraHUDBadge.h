#pragma once

#include "UI/DynamicColor.h"

#include <QSize>
#include <QWidget>
#include <string>

namespace korvane {

class Label;

// A small rounded status badge over a camera picture: white monospaced text on its colour.
// Hidden until it is first shown.
class CameraHUDBadge : public QWidget {
public:
    CameraHUDBadge(const std::string& text, DynamicColor background, QWidget* parent = nullptr);

    Label* label() const { return label_; }
    std::string text() const;
    void setText(const std::string& text);
    void setTextColor(const QColor& color);
    // The colour a badge's text has unless set otherwise.
    static QColor defaultTextColor();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    Label* label_;
    DynamicColor background_;
};

} // namespace korvane
