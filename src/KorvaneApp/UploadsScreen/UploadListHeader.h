/*
 * Declares the bar over the upload list, which takes its whole state as one HeaderModel through
 * setModel() and reports the user's input through events. The last model is kept in model_, next
 * to remembered tab filters, labels, menu options and title. The child widgets are handed out as
 * plain pointers through accessors.
 */
#pragma once

#include "Concurrency/Event.h"
#include "KorvaneApp/UploadsScreen/UploadScreenRules.h"

#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QLineEdit;

namespace korvane {

class ChipPopUpButton;
class PillButton;
class SegmentedPicker;

// Above the list: the scope (this upload or earlier ones), the filter as tabs or as a chip with
// a menu, the jump button, clear history and the search field.
class UploadListHeader : public QWidget {
public:
    explicit UploadListHeader(QWidget* parent = nullptr);

    Event<UploadEntries::Scope> onScope;
    Event<UploadEntries::Filter> onFilter;
    Event<std::string> onSearch;
    Event<> onJump;
    Event<> onClearHistory;
    Event<> onLeaveSearch;

    void setModel(const UploadScreenRules::HeaderModel& model);
    // Empty until a model has been stored, so callers have to test it before reading.
    const std::optional<UploadScreenRules::HeaderModel>& model() const { return model_; }
    void focusSearch();

    SegmentedPicker* scopePicker() const { return scope_; }
    SegmentedPicker* tabs() const { return tabs_; }
    ChipPopUpButton* chip() const { return chip_; }
    PillButton* jumpButton() const { return jump_; }
    PillButton* clearHistoryButton() const { return clear_; }
    QLineEdit* searchField() const { return search_; }
    // How many times the chip's menu was filled.
    int menuBuilds() const { return menuBuilds_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void followAppearance();
    bool measureFit(const UploadScreenRules::HeaderModel& model);
    void configureTabs(const std::vector<UploadEntries::FilterOption>& options);
    void applyTabsAndChip(const UploadScreenRules::HeaderModel& model, bool fit);
    void showSearch(const UploadScreenRules::HeaderModel& model);

    std::optional<UploadScreenRules::HeaderModel> model_;
    // These widget pointers have no initial value in the class, so the constructor has to assign
    // them before an accessor or an event handler reads one.
    SegmentedPicker* scope_;
    PillButton* clear_;
    QWidget* scopeRow_;
    SegmentedPicker* tabs_;
    ChipPopUpButton* chip_;
    PillButton* jump_;
    QLineEdit* search_;
    QWidget* filterRow_;
    std::vector<UploadEntries::Filter> tabFilters_;
    std::vector<std::string> tabLabels_;
    // Starts with no value, which keeps "not measured yet" apart from a measured false.
    std::optional<bool> tabsFit_;
    std::optional<std::vector<UploadEntries::FilterOption>> menuOptions_;
    std::optional<std::string> shownTitle_;
    int menuBuilds_ = 0;
    bool editing_ = false;
};

} // namespace korvane
