#pragma once

#include <QDialog>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

class QComboBox;
class QDialogButtonBox;
class QFileSystemModel;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QTreeView;
class QVBoxLayout;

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
    // A "New Folder" button that asks for a name, makes that folder in the one shown and enters
    // it. The desktop's chooser offers making folders either way.
    bool canCreateFolders = false;
    // Off: one file or folder at a time.
    bool allowsMultipleSelection = true;
    // Where the list starts; empty or missing: `defaultChooserFolder()`.
    QString directory;
    // With any, a "Show:" pop-up under the list, its first choice in force at the start.
    std::vector<FileChooserFilter> filters;
    // The confirm button's label; empty: "Open".
    QString confirmTitle;
    // The desktop offers a chooser of its own (the caller asked the file-chooser portal): a
    // folders-only choice then goes to it through the platform theme.
    bool desktopChooser = false;
};

// Where a chooser starts when it is given no folder of its own: the user's Pictures folder (as the
// desktop's user folders name it) when there is one, else the home folder. Photos are what is
// chosen most, and a new user keeps them there.
QString defaultChooserFolder();

// A chooser of several files and folders at once, files with folders alike, which the platform's
// own file dialog cannot do: a list of the file system in extended selection (click, Shift and
// Ctrl), a places sidebar, a typed path and Open and Cancel. A double click enters a folder. With
// folders only, Open with nothing selected chooses the folder shown. Main thread only.
class FileChooser final : public QDialog {
    Q_OBJECT
public:
    explicit FileChooser(FileChooserOptions options, QWidget* parent = nullptr);
    ~FileChooser() override;

    // How every chooser's list writes a file's size, so that sizes read as they do in the rest of
    // the application; unset, the list writes the locale's own. Main thread only.
    static void setSizeText(std::function<QString(qint64)> write);

    // The chosen paths in the order they were chosen.
    QStringList selectedPaths() const;
    // The folder the list shows.
    QString directory() const;
    void setDirectory(const QString& folder);
    int filterIndex() const;
    void setFilterIndex(int index);

    QTreeView* view() const { return view_; }
    QFileSystemModel* model() const { return model_; }
    QLineEdit* pathField() const { return path_; }
    QListWidget* places() const { return places_; }

protected:
    bool event(QEvent* event) override;

private:
    void setUpListing();
    QHBoxLayout* makeTopRow();
    QHBoxLayout* makePlacesAndListing();
    void addFilterRow(QVBoxLayout* layout);
    void connectButtons();
    void connectListing();
    void applyFilter();
    void applyAppearance();
    void selectionChanged();
    void pathEntered();
    void createFolder();
    void addPlaces();
    void updateOpen();

    FileChooserOptions options_;
    QFileSystemModel* model_;
    QTreeView* view_;
    QLineEdit* path_;
    QListWidget* places_;
    QComboBox* show_ = nullptr;
    QDialogButtonBox* buttons_;
    QStringList chosen_;
};

} // namespace korvane
