#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <optional>
#include <string>

class QWidget;

namespace korvane {

// A top-level window's frame kept in the defaults under the window's name, so the next launch
// opens it where the user left it. It is written a moment after the window stops moving or
// resizing, and as it closes. The frame is a convenience: defaults that cannot be read or written
// keep nothing and fail nothing.
class KeptWindowFrame final : public QObject {
public:
    // Watches the window; lives as its child.
    KeptWindowFrame(QWidget* window, std::string name);

    const std::string& name() const { return name_; }
    // The frame kept under the name, when there is one that reads as a frame.
    std::optional<QRect> saved() const;
    // Keeps the window's frame now: its normal frame while maximised or full screen.
    void save() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> window_;
    std::string name_;
    QTimer pending_;
};

} // namespace korvane
