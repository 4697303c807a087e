#pragma once

#include "UI/Label.h"

#include <QColor>
#include <string>

namespace korvane {

// The small rounded status badge over camera pictures: white monospaced text on a plate of its
// own colour, 7 points of room at each side and 3 above and below. Made hidden; its owner shows
// it.
class CameraHUDBadge : public Label {
public:
    static CameraHUDBadge* make(const std::string& text, const QColor& background);

    QColor background() const { return background_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    explicit CameraHUDBadge(const QColor& background);

    QColor background_;
};

} // namespace korvane
