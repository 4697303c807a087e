#pragma once

#include <QTimer>
#include <QWidget>

namespace korvane {

// A spinning ring of ticks in the secondary label colour; it stays still under reduce motion and
// while hidden.
class SpinnerView final : public QWidget {
public:
    // `side` points square, ticks from `inner` to `outer` points off the centre.
    SpinnerView(int side, double inner, double outer, double lineWidth, int ticks, QWidget* parent = nullptr);

    void start();
    void stop();
    bool running() const { return timer_.isActive(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    double inner_;
    double outer_;
    double lineWidth_;
    int ticks_;
    int step_ = 0;
    QTimer timer_;
};

} // namespace korvane
