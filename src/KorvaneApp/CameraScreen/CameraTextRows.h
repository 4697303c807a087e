#pragma once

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

// A row that edits a text the camera has and sends it with "Save"; "Clear" empties it on the
// camera. The owner makes the row anew after each read of the camera.
class CameraTextRow : public QWidget {
public:
    CameraTextRow(const std::string& title, const std::string& value,
                  std::function<std::string(const std::string&)> transform,
                  std::function<std::optional<std::string>(const std::string&)> validate,
                  std::function<void(const std::string&)> onSave, std::function<void()> onClear = {},
                  QWidget* parent = nullptr);

    QLineEdit* field() const { return field_; }
    CameraButton* saveButton() const { return saveButton_; }
    CameraButton* clearButton() const { return clearButton_; }
    Label* problem() const { return problem_; }
    const std::string& value() const { return rules_.value; }

private:
    void edited();
    void refresh();
    void save();
    std::string text() const;

    CameraTextRowRules rules_;
    std::function<void(const std::string&)> onSave_;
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
    CameraCreateFolderRow(const std::optional<std::string>& created, bool pending,
                          std::function<void(const std::string&)> onCreate, QWidget* parent = nullptr);

    QLineEdit* field() const { return field_; }
    Label* problem() const { return problem_; }
    Label* done() const { return done_; }
    CameraButton* createButton() const { return create_; }
    bool pending() const { return pending_; }

private:
    void edited();
    void refresh();
    void create();
    std::string text() const;

    std::optional<std::string> created_;
    bool pending_;
    std::function<void(const std::string&)> onCreate_;
    QLineEdit* field_;
    Label* problem_;
    Label* done_;
    CameraButton* create_;
    Lifetime lifetime_;
};

} // namespace korvane
