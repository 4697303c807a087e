#pragma once

#include "Concurrency/Lifetime.h"
#include "Concurrency/Task.h"
#include "KorvaneApp/CameraScreen/CameraAlbumRules.h"
#include "KorvaneApp/CameraScreen/CameraControlsTable.h"
#include "KorvaneApp/CameraScreen/CameraRootView.h"
#include "UI/CommandRouting.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QScrollArea;

namespace korvane {

class CameraAlbumItem;
class CameraButton;
class CameraFlowView;
class CameraModel;
class CameraNoticeView;
class CameraPopUp;
class CameraTransferProgressView;
class ErrorReporter;
class Label;
class SegmentedPicker;

// The browser of the connected camera's cards: the cards, a Photos/Movies/All filter, the card's
// folders and one listing page of the chosen folder in a grid, with paging. Selected files can be
// saved to the computer or deleted, the whole folder deleted, and a file opened on the photo page.
// The page reads the cards, then the folders, then the listing page, keeping each; it never
// changes its search itself: every navigation sets the model's route, and the screen hands the
// new search back. Reads whose card or page key is no longer shown are dropped. GUI thread only.
class CameraAlbumView : public QWidget, public CameraAlbumPageView, public CommandResponder {
public:
    // Asks the user to confirm, presented from the page; `action` runs when the user confirms and
    // its failure stays with the question. Whether the action ran to its end is the answer.
    using Confirm = std::function<Async<bool>(QWidget* from, CameraConfirmation question,
                                              std::function<Async<void>()> action)>;

    CameraAlbumView(ErrorReporter& errors, std::shared_ptr<CameraModel> model, CameraAlbumSearch search,
                    Confirm confirm, QWidget* parent = nullptr);
    ~CameraAlbumView() override;

    const CameraAlbumSearch& search() const override { return state_.search; }
    void applySearch(CameraAlbumSearch search) override;

    // Brings the page in line with its search, reading only what is missing.
    void sync();
    // Forgets what was read (not the selection or the last outcome) and reads it all again.
    void reset();

    // The Refresh command ("refresh:"): `reset`, so that a card put in or taken out shows.
    bool respondsTo(const QString& name) const override;
    void perform(const Command& command) override;

    const CameraAlbumState& state() const { return state_; }
    // The grid's cells, in the page's order.
    const std::vector<CameraAlbumItem*>& items() const { return items_; }
    // How often the grid was filled anew.
    int gridLoads() const { return gridLoads_; }

    SegmentedPicker* cards() const { return cards_; }
    SegmentedPicker* filter() const { return filter_; }
    CameraPopUp* folder() const { return folder_; }
    CameraButton* deleteFolderButton() const { return deleteFolderButton_; }
    Label* busyLabel() const { return busyLabel_; }
    CameraTransferProgressView* transfer() const { return transfer_; }
    CameraButton* saveButton() const { return saveButton_; }
    CameraButton* deleteButton() const { return deleteButton_; }
    QWidget* notice() const { return notice_; }
    Label* message() const { return message_; }
    QWidget* pager() const { return pager_; }
    CameraButton* newer() const { return newer_; }
    CameraButton* older() const { return older_; }
    Label* pageLabel() const { return pageLabel_; }

    void saveSelected();
    void deleteSelected();
    void deleteFolder();

private:
    // The constructor's steps: what the controls do, the header with the cards, the filter and
    // folder line and the notice, and the grid with the message over it.
    void connectControls();
    QWidget* makeHeaderColumn();
    QWidget* makeGridArea();
    void render();
    void renderGrid();
    void loadStorages();
    void loadDirectories();
    void loadPage(bool force);
    void chooseCard();
    void chooseFilter();
    void chooseFolder(const std::string& id);
    void navigate(CameraAlbumSearch search);
    void openEntry(const CameraAlbumEntry& entry);
    void toggleEntry(const CameraAlbumEntry& entry);
    void handleCameraEvent(const CameraEventNotice& notice);

    ErrorReporter& errors_;
    std::shared_ptr<CameraModel> model_;
    Confirm confirm_;
    CameraAlbumState state_;
    std::optional<std::vector<CameraAlbumEntry>> shownItems_;
    std::vector<CameraAlbumItem*> items_;
    int gridLoads_ = 0;

    SegmentedPicker* cards_;
    SegmentedPicker* filter_;
    CameraPopUp* folder_;
    CameraButton* deleteFolderButton_;
    Label* busyLabel_;
    CameraTransferProgressView* transfer_;
    CameraButton* saveButton_;
    CameraButton* deleteButton_;
    QWidget* notice_;
    Label* message_;
    CameraFlowView* grid_;
    QScrollArea* gridScroll_;
    QWidget* pager_;
    CameraButton* newer_;
    CameraButton* older_;
    Label* pageLabel_;
    std::unique_ptr<Lifetime> itemsLifetime_;
    Lifetime lifetime_;
};

} // namespace korvane
