#pragma once

#include <QWidget>

namespace korvane {

class Label;

// A small white label on a translucent black plate laid over pictures.
class OverlayBadge : public QWidget {
public:
    OverlayBadge(bool capsule, bool monospacedDigits, QWidget* parent = nullptr);

    Label* label() const { return label_; }
    double cornerRadius() const { return capsule_ ? height() / 2.0 : 6.0; }
    QColor plateColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Label* label_;
    bool capsule_;
};

} // namespace korvane
