#pragma once

#include "Concurrency/Event.h"
#include "KorvaneApp/UploadsScreen/UploadScreenRules.h"
#include "KorvaneApp/Widgets/ScreenChrome.h"
#include "KorvaneUploadText/UploadStorageText.h"

#include <QObject>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

namespace korvane {

class Label;
class PillButton;
class SegmentedPicker;

// The photos-at-a-time popover: six segments, the help text, the note on videos and the link to
// the upload settings. A `Qt::Popup` under its toolbar button, shown with `show()`.
class ConcurrencyPopover : public QWidget {
public:
    explicit ConcurrencyPopover(QWidget* parent = nullptr);
    Event<int> onChoose;
    Event<> onOpenSettings;
    Event<> onClosed;
    void show(int value, const std::string& help);
    SegmentedPicker* choices() const { return choices_; }
    Label* help() const { return help_; }

protected:
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    SegmentedPicker* choices_;
    Label* help_;
    bool rounded_ = true;
};

// The toolbar button that reads "8 photos at a time" and opens the popover. A choice shows at
// once and is told to `onChange`; the stored setting wins once the state reports a new one.
class ConcurrencyPicker : public QObject {
public:
    explicit ConcurrencyPicker(QObject* parent = nullptr);
    ~ConcurrencyPicker() override;
    Event<int> onChange;
    Event<> onOpenSettings;

    UploadScreenRules::ConcurrencyChoice choice;
    void refresh();
    void toggle();
    void choose(int value);
    PillButton* button() const { return button_; }
    ConcurrencyPopover* popover() const { return popover_; }

private:
    PillButton* button_;
    ConcurrencyPopover* popover_;
    Lifetime lifetime_;
};

// The uploads screen's controls in the main window's toolbar: the storage line, the picker and
// the two add buttons.
class UploadTitleRow : public QObject {
public:
    explicit UploadTitleRow(QObject* parent = nullptr);
    ~UploadTitleRow() override;
    Event<> onOpenStorage;
    Event<> onAddFolder;
    Event<> onAddFiles;

    const std::vector<ToolbarItem*>& toolbarItems();
    void update(const std::optional<UploadPresenter::StoragePresentation>& storage, const std::string& host,
                bool showsAddButtons);
    ConcurrencyPicker& concurrency() { return *concurrency_; }
    PillButton* storageButton() const { return storage_; }
    PillButton* addFolderButton() const { return addFolder_; }
    PillButton* addFilesButton() const { return addFiles_; }

private:
    void showItems();

    PillButton* storage_;
    ConcurrencyPicker* concurrency_;
    PillButton* addFolder_;
    PillButton* addFiles_;
    std::vector<ToolbarItem*> items_;
    bool storageShown_ = false;
    bool addShown_ = false;
};

} // namespace korvane
