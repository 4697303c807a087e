#pragma once

#include "Concurrency/Event.h"
#include "Concurrency/Lifetime.h"
#include "KorvaneApp/Profile/ProfilePickerModels.h"
#include "KorvaneApp/Widgets/SurfaceView.h"

#include <QPointF>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

class QPushButton;
class QSlider;

namespace korvane {

class Label;

// The live crop: the working picture drawn so that the crop fills the canvas, clipped to the
// kind's shape (a circle for the avatar, a rounded 3.2 : 1 rectangle for the banner). Dragging
// moves the picture, the wheel and a pinch zoom it. GUI thread only.
class CropCanvasView : public QWidget {
public:
    explicit CropCanvasView(ProfileImageKind kind, QWidget* parent = nullptr);

    // The position when the drag began, the pointer's movement (y grows downward) and the
    // canvas's width in points.
    Event<CropPosition, double, double, double> onDrag;
    // A zoom the wheel or a pinch asks for.
    Event<double> onZoom;

    ProfileImageKind kind() const { return kind_; }
    bool interactive() const { return interactive_; }
    // Off: the mouse, wheel and pinch do nothing and no hand cursor shows.
    void setInteractive(bool interactive);
    const CropEditorModel::Working& working() const { return working_; }
    const CropPosition& position() const { return position_; }
    bool dragging() const { return dragStart_.has_value(); }
    // Redraws only when the pictures (by identity) or the position changed.
    void setContent(CropEditorModel::Working working, CropPosition position);
    // Where the preview picture is drawn, in the canvas's coordinates.
    QRectF previewRect() const;
    QPainterPath clipPath() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct DragStart {
        QPointF point;
        CropPosition position;
    };
    void updateCursor();

    ProfileImageKind kind_;
    bool interactive_ = true;
    CropEditorModel::Working working_;
    CropPosition position_;
    std::optional<DragStart> dragStart_;
};

// The editor step of the picker: the hint, the canvas on its surface, the preparing line, the
// zoom, horizontal and vertical sliders, Rotate and Reset, and the model's error. It draws the
// model's state on `render` and sends every change to the model. GUI thread only.
class CropEditorView : public QWidget {
public:
    explicit CropEditorView(std::shared_ptr<CropEditorModel> model, QWidget* parent = nullptr);

    void render();

    const std::shared_ptr<CropEditorModel>& model() const { return model_; }
    CropCanvasView* canvas() const { return canvas_; }
    SurfaceView* canvasSurface() const { return surface_; }
    Label* preparingLabel() const { return preparing_; }
    Label* errorLabel() const { return errorLabel_; }
    QSlider* slider(CropAxis axis) const { return sliders_.at(axis); }
    QPushButton* rotateButton() const { return rotateButton_; }
    QPushButton* resetButton() const { return resetButton_; }

    // The sliders hold thousandths of the model's values.
    static constexpr int sliderScale = 1000;

protected:
    bool event(QEvent* event) override;

private:
    void slid(QSlider* sender);
    void updateIcons();

    std::shared_ptr<CropEditorModel> model_;
    CropCanvasView* canvas_;
    SurfaceView* surface_;
    Label* preparing_;
    Label* errorLabel_;
    std::map<CropAxis, QSlider*> sliders_;
    QPushButton* rotateButton_;
    QPushButton* resetButton_;
    std::string shownError_;
    bool wasPreparing_ = false;
    Lifetime lifetime_;
};

} // namespace korvane
