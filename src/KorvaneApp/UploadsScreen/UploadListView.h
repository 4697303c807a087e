#pragma once

#include "Concurrency/Event.h"
#include "Concurrency/Lifetime.h"
#include "KorvaneApp/UploadsScreen/UploadEntryCell.h"
#include "KorvaneApp/UploadsScreen/UploadScreenRules.h"
#include "KorvaneUploadText/UploadCommandTexts.h"
#include "KorvaneUploadText/UploadEntries.h"
#include "UI/RecyclingTable.h"

#include <QMenu>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

class UploadThumbnails;

// The file list of the uploads page over the recycling table: one row per entry, the selection
// kept by key, rows updated in place while uploads tick, the card of an expanded earlier upload,
// keys and menus turned into callbacks to the screen.
class UploadListView : public QWidget, private RecyclingTable::Model {
public:
    explicit UploadListView(QWidget* parent = nullptr);

    std::shared_ptr<UploadThumbnails> thumbnails;
    std::function<std::optional<std::string>()> webHost = [] { return std::nullopt; };
    std::function<std::optional<std::string>()> slug = [] { return std::nullopt; };
    Event<std::optional<std::string>> onSelect;
    Event<const UploadEntries::RowEntry&> onRowAction;
    Event<const UploadEntries::RowEntry&, UploadPresenter::Commands::RowCommand> onRowCommand;
    Event<const std::string&> onToggle;
    Event<const UploadPresenter::AttentionGroup&> onCauseAction;
    Event<const UploadEntries::EarlierEntry&> onEarlierAgain;
    Event<const UploadEntries::EarlierEntry&, UploadPresenter::Commands::EarlierCommand> onEarlierCommand;
    std::function<bool()> onEscape = [] { return false; };
    Event<bool> onCurrentHiddenChange;

    void apply(std::vector<UploadEntries::Entry> entries, std::optional<std::string> selected);
    // The entries as the page holds them, shared rather than copied.
    void apply(UploadEntries::SharedEntries entries, std::optional<std::string> selected);
    bool compact() const { return compact_; }
    void setCompact(bool compact);
    void jumpToCurrent();
    const UploadEntries::Entry* entry(const std::string& key) const;
    const std::vector<UploadEntries::Entry>& entries() const { return *entries_; }
    const std::vector<UploadScreenRules::GroupPart>& groupParts() const { return parts_; }
    const std::optional<std::string>& selected() const { return selected_; }
    bool currentHidden() const { return currentHidden_; }
    RecyclingTable* table() const { return table_; }
    // How many times the table was reloaded.
    int reloads() const { return reloads_; }

    // The menu of a row (none when it would be empty); the caller owns it.
    QMenu* menuForRow(int row);
    // The menu last popped up, while it is open.
    QMenu* shownMenu() const { return shownMenu_.data(); }

private:
    // The table's data source.
    int rowCount() const override;
    int rowHeight(int row) const override;
    QString cellKind(int row) const override;
    QWidget* makeCell(const QString& identifier) override;
    void configureCell(QWidget* cell, int row) override;
    bool shouldSelectRow(int row) const override;
    void selectionChanged() override;
    void paintRowBackground(QPainter& painter, int row, const QRect& rect) override;
    bool keyPressed(QKeyEvent* event) override;
    void clicked(int row) override;
    void contextMenuRequested(int row, QPoint global) override;
    void scrolled() override;
    QString accessibleText(int row) const override;
    QString accessibleHelp(int row) const override;
    bool accessibleShowMenu(int row) override;

    void wire(UploadEntryCell* cell);
    void applySelection(const std::optional<std::string>& key);
    void refreshCellSelection();
    void updateCurrentHidden();
    bool activateSelection();
    bool removeSelection();
    void showMenuOfSelection();
    // Selects the row, brings it into view and pops its menu up under it; false without a menu.
    bool showMenuOfRow(int row);
    void move(UploadScreenRules::Move move);
    void popUp(QMenu* menu, QWidget* at);

    RecyclingTable* table_;
    UploadEntries::SharedEntries entries_ = std::make_shared<const std::vector<UploadEntries::Entry>>();
    std::vector<UploadScreenRules::GroupPart> parts_;
    std::optional<std::string> selected_;
    bool applyingSelection_ = false;
    bool currentHidden_ = false;
    bool compact_ = false;
    int reloads_ = 0;
    // Cleared by Qt when the menu closes and deletes itself.
    QPointer<QMenu> shownMenu_;
    Lifetime lifetime_;
};

} // namespace korvane
