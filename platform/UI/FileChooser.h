#pragma once

#include <QDialog>
#include <QStringList>
#include <optional>
#include <vector>

class QComboBox;
class QDialogButtonBox;
class QFileSystemModel;
class QLabel;
class QTreeView;

namespace korvane {

// One choice of the chooser's "Show:" pop-up: which files the list offers. Patterns match names
// in any case ("*.jpg" offers IMG_1.JPG too); folders are always shown. No patterns: every file.
struct FileChooserFilter {
    QString title;
    QStringList patterns;
};

struct FileChooserOptions {
    QString title;
    bool canChooseFiles = true;
    bool canChooseFolders = true;
    // Where the list starts; empty or missing: the home folder.
    QString directory;
    // With any, a "Show:" pop-up under the list, its first choice in force at the start.
    std::vector<FileChooserFilter> filters;
};

// A chooser of several files and folders at once, files with folders alike, which the platform's
// own file dialog cannot do: a tree of the file system in extended selection (click, Shift and
// Ctrl), with Open and Cancel. Main thread only.
class FileChooser final : public QDialog {
    Q_OBJECT
public:
    explicit FileChooser(FileChooserOptions options, QWidget* parent = nullptr);
    ~FileChooser() override;

    // The chosen paths in the order they were chosen.
    QStringList selectedPaths() const;
    // The folder the list shows.
    QString directory() const;
    void setDirectory(const QString& folder);
    int filterIndex() const;
    void setFilterIndex(int index);

    QTreeView* view() const { return view_; }
    QFileSystemModel* model() const { return model_; }

protected:
    bool event(QEvent* event) override;

private:
    void applyFilter();
    void applyAppearance();
    void selectionChanged();

    FileChooserOptions options_;
    QFileSystemModel* model_;
    QTreeView* view_;
    QLabel* location_;
    QComboBox* show_ = nullptr;
    QDialogButtonBox* buttons_;
    QStringList chosen_;
};

} // namespace korvane
