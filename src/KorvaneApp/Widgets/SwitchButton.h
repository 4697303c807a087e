#pragma once

#include <QAbstractButton>
#include <functional>
#include <string>

namespace korvane {

// A painted on/off switch (Qt has none): the accent track when on, a light or dark hairline track
// when off, a white knob. A click flips it and calls `changed` with the new state; setting it from
// a model does not call back.
class SwitchButton : public QAbstractButton {
public:
    SwitchButton(const std::string& label, std::function<void(bool)> changed, QWidget* parent = nullptr);

    bool isOn() const { return isChecked(); }
    void setOn(bool on);
    QSize sizeHint() const override { return {32, 18}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

    std::function<void(bool)> changed;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    void nextCheckState() override;
};

} // namespace korvane
