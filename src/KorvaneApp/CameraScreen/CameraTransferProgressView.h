#pragma once

#include "Concurrency/Lifetime.h"

#include <QWidget>
#include <memory>

namespace korvane {

class CameraButton;
class CameraMeterView;
class CameraModel;
class Label;

// The strip of a running download from the camera: what is being saved, how much of the current
// file has arrived and a Cancel button. It shows itself only while a download runs and follows the
// model's transfer state. GUI thread only.
class CameraTransferProgressView : public QWidget {
public:
    explicit CameraTransferProgressView(std::shared_ptr<CameraModel> model, QWidget* parent = nullptr);
    ~CameraTransferProgressView() override;

    Label* line() const { return line_; }
    CameraMeterView* bar() const { return bar_; }
    CameraButton* cancel() const { return cancel_; }

    // Shows the model's transfer now, hiding the strip unless a download runs; its owner calls it
    // after showing the strip again.
    void update();

private:
    std::weak_ptr<CameraModel> model_;
    Label* line_;
    CameraMeterView* bar_;
    CameraButton* cancel_;
    Lifetime lifetime_;
};

} // namespace korvane
