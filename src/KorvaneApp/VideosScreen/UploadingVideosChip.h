#pragma once

#include "Concurrency/Event.h"

#include <QWidget>
#include <string>

namespace korvane {

class Label;
class SpinnerView;

// The capsule above the videos grid that tells how many videos are on their way up, with a
// spinner; pressing it (click, or Space, Return and Enter with the focus) tells `onPress`. It is
// reached with Tab only under full keyboard access. Its spinner turns only while it is shown in
// a window and motion is not reduced.
class UploadingVideosChip : public QWidget {
public:
    explicit UploadingVideosChip(QWidget* parent = nullptr);

    Event<> onPress;

    void setText(const std::string& text);
    std::string text() const;
    Label* label() const { return text_; }
    SpinnerView* spinner() const { return spinner_; }
    bool isHovering() const { return hovering_; }
    bool isPressed() const { return pressed_; }
    QColor fillColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    void setVisible(bool visible) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refreshSpinner();
    void updateFocusPolicy();
    void press();

    SpinnerView* spinner_;
    Label* text_;
    bool hovering_ = false;
    bool pressed_ = false;
};

} // namespace korvane
