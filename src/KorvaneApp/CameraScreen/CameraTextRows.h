#pragma once

#include "Concurrency/Event.h"
#include "Concurrency/Lifetime.h"
#include "KorvaneApp/CameraScreen/CameraTextRowRules.h"

#include <QWidget>
#include <functional>
#include <optional>
#include <string>

class QLineEdit;

namespace korvane {

class CameraButton;
class Label;

// A row that edits a text the camera has and sends it with "Save"; "Clear", on a `clearable` row,
// empties it on the camera. The owner makes the row anew after each read of the camera.
class CameraTextRow : public QWidget {
public:
    CameraTextRow(const std::string& title, const std::string& value,
                  std::function<std::string(const std::string&)> transform,
                  std::function<std::optional<std::string>(const std::string&)> validate,
                  bool clearable = false, QWidget* parent = nullptr);

    QLineEdit* field() const { return field_; }
    CameraButton* saveButton() const { return saveButton_; }
    CameraButton* clearButton() const { return clearButton_; }
    Label* problem() const { return problem_; }
    const std::string& value() const { return rules_.value; }

    // "Save" with a changed, acceptable text.
    Event<const std::string&> onSave;
    Event<> onClear;

private:
    void edited();
    void refresh();
    void save();
    std::string text() const;

    CameraTextRowRules rules_;
    QLineEdit* field_;
    Label* problem_;
    CameraButton* saveButton_;
    CameraButton* clearButton_ = nullptr;
    Lifetime lifetime_;
};

// The row that names a new folder on the card: five of A–Z, 0–9 and _, or nothing for the
// camera's own name.
class CameraCreateFolderRow : public QWidget {
public:
    CameraCreateFolderRow(const std::optional<std::string>& created, bool pending, QWidget* parent = nullptr);

    QLineEdit* field() const { return field_; }
    Label* problem() const { return problem_; }
    Label* done() const { return done_; }
    CameraButton* createButton() const { return create_; }
    bool pending() const { return pending_; }

    // "Create folder" with an acceptable name (empty for the camera's own).
    Event<const std::string&> onCreate;

private:
    void edited();
    void refresh();
    void create();
    std::string text() const;

    std::optional<std::string> created_;
    bool pending_;
    QLineEdit* field_;
    Label* problem_;
    Label* done_;
    CameraButton* create_;
    Lifetime lifetime_;
};

} // namespace korvane
