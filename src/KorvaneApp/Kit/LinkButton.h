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
    explicit LinkButton(const std::string& text, QWidget* parent = nullptr);

    const std::string& linkText() const { return text_; }
    bool isHovering() const { return hovering_; }
    bool isUnderlined() const { return hovering_; }
    const std::optional<Image>& arrow() const { return arrow_; }
    void updateTitle();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    std::string text_;
    bool hovering_ = false;
    std::optional<Image> arrow_;
    // Last, so that hover ends before anything its callbacks touch.
    HoverTracker hover_;
};

} // namespace korvane
