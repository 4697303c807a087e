#pragma once

#include <QColor>
#include <QWidget>

namespace korvane {

// The hairline between rows of a settings card, and the divider of the sign-in screen: exactly
// one point high, the border colour at 0.7 alpha, resolved in its own appearance so that it
// follows light and dark.
class SettingsSeparator : public QWidget {
public:
    explicit SettingsSeparator(QWidget* parent = nullptr);

    QColor color() const;
    QSize sizeHint() const override { return {1, 1}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
};

} // namespace korvane
