#pragma once

#include "Concurrency/Lifetime.h"
#include "Concurrency/Task.h"
#include "KorvaneApp/AssistantScreen/TobrinHost.h"
#include "KorvaneApp/Runtime/Observing.h"
#include "KorvaneAppCore/assistant/ChatLibraryPickerModel.h"
#include "UI/RecyclingGrid.h"

#include <QWidget>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QHBoxLayout;
class QLineEdit;

namespace korvane {

class Clock;
class ImageView;
class Label;
class NetworkService;
class PillButton;
class RemoteImageView;
class SegmentedPicker;
class SelectionCheckView;
class SelectionRingView;
class SpinnerView;

// One tile of the library pane: the item's picture (or its kind's symbol), its title under it
// for every kind but photos, and when picked a ring and a check. One accessibility check box.
class TobrinLibraryItem : public QWidget {
public:
    explicit TobrinLibraryItem(QWidget* parent = nullptr);

    void configure(const AssistantEntity& entity);
    // Shows the ring and the check when picked, the check animated when the state changed.
    void setPicked(bool picked);
    bool isPicked() const { return isPicked_; }

    RemoteImageView* picture() const { return picture_; }
    ImageView* icon() const { return icon_; }
    Label* caption() const { return caption_; }
    SelectionRingView* ring() const { return ring_; }
    SelectionCheckView* badge() const { return badge_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    RemoteImageView* picture_;
    ImageView* icon_;
    Label* caption_;
    SelectionRingView* ring_;
    SelectionCheckView* badge_;
    bool isPicked_ = false;
};

// The library pane at the assistant's trailing edge: the user's photos, journeys, videos and
// articles by kind, searched, up to six picked and attached to the next message in place of the
// composer's tray, or single items dragged into the chat. While the picks are the tray's, the
// pane follows the tray. The data and the pages are the picker model's, made anew when the host
// moves to another session or the tray gains an item the current kind has not loaded. GUI thread
// only.
class TobrinLibraryView : public QWidget, private RecyclingGrid::Model {
public:
    // `clock` paces the search: it waits this long after the last keystroke.
    static constexpr std::chrono::milliseconds searchPause{300};

    TobrinLibraryView(TobrinHost* host, std::shared_ptr<NetworkService> network, Clock& clock,
                      QWidget* parent = nullptr);
    ~TobrinLibraryView() override;

    // Loads the current kind unless its pages answer the current search; the pane runs it
    // whenever it is shown. Signed out, it loads nothing and ends the loads under way.
    void load();
    void retryLoad();
    void attachPicks();
    // Loads the next page when the grid's visible bottom is near its end.
    void loadMoreIfNeeded();

    const std::shared_ptr<ChatLibraryPickerModel>& model() const { return model_; }
    const std::vector<AssistantEntity>& items() const { return items_; }
    // Tasks started and not yet ended (loads and the pending search).
    std::size_t pendingTasks() const { return lifetime_.taskCount(); }

    SegmentedPicker* kinds() const { return kinds_; }
    QLineEdit* search() const { return search_; }
    RecyclingGrid* grid() const { return grid_; }
    Label* status() const { return status_; }
    PillButton* retry() const { return retry_; }
    SpinnerView* spinner() const { return spinner_; }
    Label* count() const { return count_; }
    PillButton* attach() const { return attach_; }
    // The tile of an item in view, or none.
    TobrinLibraryItem* itemView(int index) const;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void makeKindPicker();
    void makeGrid(const std::string& library);
    QHBoxLayout* makeFooter();
    void makeStateColumn();
    int itemCount() const override { return int(items_.size()); }
    QString keyOfItem(int item) const override;
    RecyclingGrid::Layout layoutForWidth(int viewportWidth) const override;
    QWidget* makeCell() override;
    void configureCell(QWidget* cell, int item) override;
    void itemShown(int item) override;
    void selectionChanged(const std::set<int>& added) override;
    QMimeData* dragData(int item) override;
    QString accessibleText(int item) const override;

    // Whether the host's account may be asked for its library: signed in, or no host to say.
    bool mayLoad();
    void kindChanged();
    void searchChanged(const QString& text);
    void render();
    void syncWithTray();
    void reseed(const std::vector<AssistantContextRefData>& references, ChatSessionModel* session);
    void startLoops();
    void refreshVisiblePicks();
    void placeStateColumn();
    std::vector<AssistantContextRefData> tray() const;

    TobrinHostRef host_;
    std::shared_ptr<NetworkService> network_;
    Clock& clock_;
    std::shared_ptr<ChatLibraryPickerModel> model_;
    std::weak_ptr<ChatSessionModel> pickedFor_;
    std::set<std::string> lastTray_;
    SegmentedPicker* kinds_;
    QLineEdit* search_;
    RecyclingGrid* grid_;
    QWidget* stateColumn_;
    Label* status_;
    PillButton* retry_;
    SpinnerView* spinner_;
    Label* count_;
    PillButton* attach_;
    std::vector<AssistantEntity> items_;
    std::vector<Observing> observers_;
    // Superseded by the next search or load.
    Task<void> searchTask_;
    Task<void> loadTask_;
    Lifetime lifetime_;
};

} // namespace korvane
