#pragma once

#include "Concurrency/Event.h"
#include "KorvaneApp/Camera/CameraSettingsTypes.h"
#include "UI/DynamicColor.h"
#include "UI/Font.h"
#include "UI/Image.h"

#include <QAbstractButton>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QMenu;
class QPainter;

namespace korvane {

class Label;

// The small controls of the live view's inspector. None of them talks to the camera: they show a
// setting's snapshot and hand the user's choice, as the chosen value's match text, to the handler
// their owner sets; the new value shows only once the owner passes the camera's answer back.

// A borderless button showing a text, an image or both (the image after the text), drawn in the
// button's appearance; dimmed while disabled.
class CameraPlainButton : public QAbstractButton {
public:
    explicit CameraPlainButton(QWidget* parent = nullptr);

    void setTitle(const std::string& title);
    const std::string& title() const { return title_; }
    void setTitleFont(const Font& font);
    void setTitleColor(const DynamicColor& color);
    void setTitleAlignment(Qt::Alignment alignment);
    // The image is drawn tinted when it is a template.
    void setImage(std::optional<Image> image, std::optional<DynamicColor> tint = std::nullopt);
    const std::optional<Image>& image() const { return image_; }
    void setAccessibilityLabel(const std::string& label);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    std::string title_;
    Font font_;
    DynamicColor color_;
    Qt::Alignment alignment_ = Qt::AlignCenter;
    std::optional<Image> image_;
    std::optional<DynamicColor> tint_;
};

// The button of a row that shows and hides what is under it, as a chevron: right while closed,
// down while open; screen readers hear which.
void showDisclosure(CameraPlainButton& button, bool open);

// A caption label: the title upper-cased in the monospaced face at 10 points, secondary, spaced
// out; screen readers hear the title as written.
Label* makeCameraCaption(const std::string& title);

// The field with rounded corners behind a stepper.
class CameraInsetBox : public QWidget {
public:
    explicit CameraInsetBox(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
};

// The inspector column's background.
class CameraInspectorPaper : public QWidget {
public:
    explicit CameraInspectorPaper(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
};

// A setting walked through the values the camera accepts: minus, the value (which opens the
// menu of choices) and plus in an inset field under a caption.
class CameraChoiceStepper : public QWidget {
public:
    explicit CameraChoiceStepper(const std::string& title, QWidget* parent = nullptr);

    // Shows the snapshot; none hides the stepper.
    void update(const std::optional<CameraSettingSnapshot>& snapshot);
    void lower();
    void raise();
    // The menu of choices under the value; none when there is nothing to choose.
    QMenu* openChoices();

    const std::string& title() const { return title_; }
    Label* caption() const { return caption_; }
    CameraPlainButton* minus() const { return minus_; }
    CameraPlainButton* plus() const { return plus_; }
    CameraPlainButton* value() const { return value_; }
    CameraInsetBox* box() const { return box_; }
    const std::optional<CameraSettingSnapshot>& snapshot() const { return snapshot_; }

    Event<const std::string&> onChange;

private:
    void step(int offset);

    std::string title_;
    Label* caption_;
    CameraPlainButton* minus_;
    CameraPlainButton* plus_;
    CameraPlainButton* value_;
    CameraInsetBox* box_;
    std::optional<CameraSettingSnapshot> snapshot_;
};

// A setting's name and its value, which opens the menu of choices.
class CameraFactRow : public QWidget {
public:
    explicit CameraFactRow(const std::string& title, QWidget* parent = nullptr);

    void update(const std::optional<CameraSettingSnapshot>& snapshot);
    QMenu* openChoices();

    const std::string& title() const { return title_; }
    Label* label() const { return label_; }
    CameraPlainButton* value() const { return value_; }
    const std::optional<CameraSettingSnapshot>& snapshot() const { return snapshot_; }

    Event<const std::string&> onChange;

private:
    std::string title_;
    Label* label_;
    CameraPlainButton* value_;
    std::optional<CameraSettingSnapshot> snapshot_;
};

// A caption over a large monospaced value; its owner writes the value and the label.
class CameraReadout : public QWidget {
public:
    explicit CameraReadout(const std::string& title, QWidget* parent = nullptr);

    const std::string& title() const { return title_; }
    Label* caption() const { return caption_; }
    Label* value() const { return value_; }

private:
    Label* caption_;
    Label* value_;
    std::string title_;
};

// Pops up the menu of the snapshot's choices under `anchor`, the current value ticked, and calls
// `choose` with the text of the one picked. The menu deletes itself once it closes; it is
// returned for its caller to follow.
QMenu* showCameraChoiceMenu(const CameraValue& current, const CameraSettingSnapshot& snapshot,
                            QWidget* anchor, std::function<void(const std::string&)> choose);

// The shutter button's ring about a disc, in `ink`.
bool drawCameraShutterGlyph(QPainter& painter, const QRectF& rect, const QColor& ink);
// The record button: a hairline ring about a red dot, or a rounded red square while recording.
bool drawCameraRecordGlyph(QPainter& painter, bool recording, const QRectF& rect, const QColor& ring,
                           const QColor& red);

// A titled group of the live view's drawer: the title over the views laid out in lines.
QWidget* makeCameraControlGroup(const std::string& title, const std::vector<QWidget*>& views);

} // namespace korvane
