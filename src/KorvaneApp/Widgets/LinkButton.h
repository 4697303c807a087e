#pragma once

#include "UI/HoverTracker.h"
#include "UI/Image.h"

#include <QAbstractButton>
#include <optional>
#include <string>

namespace korvane {

// A text link in the accent colour with a trailing arrow, underlined while the pointer is over
// it in the active window. Connect to `clicked()` for its action.
class LinkButton : public QAbstractButton {
public:
    enum class Look {
        // The accent colour and the caption font, with the arrow; underlined under the pointer.
        accent,
        // The ink colour in the brand's 13-point medium, always underlined, without an arrow and
        // with a focus ring: a link inside a form's text, as the sign-in screen's are.
        ink,
    };

    explicit LinkButton(const std::string& text, QWidget* parent = nullptr);
    LinkButton(const std::string& text, Look look, QWidget* parent = nullptr);

    Look look() const { return look_; }
    const std::string& linkText() const { return text_; }
    bool isHovering() const { return hovering_; }
    bool isUnderlined() const { return look_ == Look::ink || hovering_; }
    const std::optional<Image>& arrow() const { return arrow_; }
    void updateTitle();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    Look look_;
    std::string text_;
    bool hovering_ = false;
    std::optional<Image> arrow_;
    // Last, so that hover ends before anything its callbacks touch.
    HoverTracker hover_;
};

} // namespace korvane
