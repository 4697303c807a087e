#pragma once

#include "Concurrency/Async.h"
#include "Concurrency/Lifetime.h"
#include "KorvaneApp/CameraScreen/CameraPictureStyleSheetModel.h"

#include <QDialog>
#include <functional>
#include <memory>
#include <string>

class QVBoxLayout;

namespace korvane {

class CameraButton;
class CameraModel;

// The sheet that adjusts one picture style of the connected camera: a slider per numeric
// parameter and a pop-up per text parameter, collected in a draft that "Apply" sends in one go,
// the base of a user-defined style, and a reset to the camera's defaults (asked first). The base
// and the reset take effect at once and tell `onChange`. A failed change shows in the sheet,
// which stays open with the draft. GUI thread only.
class CameraPictureStyleSheet : public QDialog {
public:
    // Shows the sheet over `from`'s window until it closes.
    static Async<void> present(QWidget* from, std::shared_ptr<CameraModel> model, std::string style,
                               std::function<void()> onChange);

    // Starts reading the style at once.
    CameraPictureStyleSheet(std::shared_ptr<CameraModel> model, std::string style,
                            std::function<void()> onChange, QWidget* parent = nullptr);
    ~CameraPictureStyleSheet() override;

    const std::string& style() const { return style_; }
    const CameraPictureStyleSheetModel& state() const { return state_; }
    QWidget* body() const { return body_; }
    CameraButton* resetButton() const { return resetButton_; }
    CameraButton* cancelButton() const { return cancelButton_; }
    CameraButton* applyButton() const { return applyButton_; }

    void load();
    void render();
    // Return and "Apply": sends the draft unless it is empty or a change runs.
    void apply();
    // Escape and "Cancel": closes the sheet unless a change runs.
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void updateButtons();
    void chooseBase(const std::string& base);
    void reset();
    QWidget* parameterRow(const CameraStyleParameterRow& row);
    QWidget* choiceRow(const CameraStyleChoiceRow& row);
    QWidget* baseRow(const CameraStyleBaseRow& row);
    QVBoxLayout* bodyLayout() const;

    std::shared_ptr<CameraModel> model_;
    std::string style_;
    std::function<void()> onChange_;
    CameraPictureStyleSheetModel state_;
    QWidget* body_;
    CameraButton* resetButton_;
    CameraButton* cancelButton_;
    CameraButton* applyButton_;
    std::unique_ptr<Lifetime> rowsLifetime_;
    Lifetime lifetime_;
};

} // namespace korvane
