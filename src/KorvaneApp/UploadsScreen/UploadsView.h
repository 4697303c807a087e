#pragma once

#include "Concurrency/Lifetime.h"
#include "KorvaneApp/Uploads/UploadShell.h"
#include "KorvaneApp/Widgets/ScreenChrome.h"
#include "KorvaneUploadText/UploadEntries.h"
#include "KorvaneUploadText/UploadPresentation.h"
#include "UI/CommandRouting.h"

#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

namespace korvane {

class Clock;
class Coalescer;
class UploadCardView;
class UploadCheckingCardView;
class UploadCommands;
class UploadDetailsSheet;
class UploadDropZoneView;
class UploadEarlierStrip;
class UploadListHeader;
class UploadListView;
class UploadNoticeView;
class UploadPage;
class UploadStatusPanel;
class UploadThumbnails;
class UploadTitleRow;
class UploadsSource;

// The uploads screen of the main window: it owns the page model, the commands and every view of
// the page, lays them out in one centred column, follows the uploads through observation and
// redraws the whole page in one pass, at most once per tenth of a second while uploads tick.
// It answers the upload commands of the main menu. GUI thread only.
class UploadsView : public QWidget, public ScreenChrome, public CommandResponder {
public:
    // `clock` times the coalescing, the notice and the minute refresh.
    UploadsView(std::shared_ptr<UploadsSource> source, UploadShell shell,
                std::shared_ptr<UploadThumbnails> thumbnails, Clock& clock, QWidget* parent = nullptr);
    UploadsView(std::shared_ptr<UploadsSource> source, UploadShell shell,
                std::shared_ptr<UploadThumbnails> thumbnails, QWidget* parent = nullptr);
    ~UploadsView() override;

    void render();

    // ScreenChrome
    std::vector<ToolbarItem*> toolbarItems() override;

    // CommandResponder
    bool respondsTo(const QString& name) const override;
    bool validate(const Command& command) const override;
    void perform(const Command& command) override;

    // Answers true when the user confirms the prompt.
    Async<bool> confirm(UploadPresenter::Commands::Prompt prompt);
    void showDetails();

    UploadPage& page() const { return *page_; }
    UploadCommands& commands() const { return *commands_; }
    UploadTitleRow& titleRow() const { return *titleRow_; }
    UploadStatusPanel* panel() const { return panel_; }
    UploadListHeader* listHeader() const { return header_; }
    UploadDropZoneView* dropZone() const { return dropZone_; }
    UploadCheckingCardView* checkingCard() const { return checkingCard_; }
    UploadCardView* listCard() const { return listCard_; }
    UploadListView* list() const { return list_; }
    UploadNoticeView* notice() const { return notice_; }
    UploadEarlierStrip* earlierStrip() const { return strip_; }
    UploadDetailsSheet* details() const;
    bool narrow() const { return narrow_; }
    bool currentHidden() const { return currentHidden_; }
    int renders() const { return renders_; }
    // The content column, in the screen's coordinates.
    QRect column() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void connectSubviews();
    void connectTitleRow();
    void connectHeader();
    void connectList();
    void layoutViews();
    void updateNarrow();
    void scheduleRender();
    void startClock();
    void performAction(UploadPresenter::ActionID id);
    std::optional<UploadPresenter::Action>
    panelAction(std::initializer_list<UploadPresenter::ActionID> ids) const;
    const UploadEntries::RowEntry* selectedRow() const;
    void clearEarlier();

    std::shared_ptr<UploadsSource> source_;
    UploadShell shell_;
    std::shared_ptr<UploadThumbnails> thumbnails_;
    Clock& clock_;
    std::shared_ptr<UploadCommands> commands_;
    std::shared_ptr<UploadPage> page_;
    UploadTitleRow* titleRow_;
    UploadStatusPanel* panel_;
    UploadListHeader* header_;
    UploadDropZoneView* dropZone_;
    UploadCheckingCardView* checkingCard_;
    UploadCardView* listCard_;
    UploadListView* list_;
    UploadNoticeView* notice_;
    UploadEarlierStrip* strip_;
    QPointer<UploadDetailsSheet> details_;
    std::unique_ptr<Coalescer> coalescer_;
    bool currentHidden_ = false;
    bool narrow_ = false;
    bool stripShown_ = false;
    int renders_ = 0;
    // The page's entries the list was last given, by the page's count of entries made.
    int appliedEntries_ = -1;
    Lifetime lifetime_;
};

} // namespace korvane
