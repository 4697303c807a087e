#pragma once

#include "Concurrency/Lifetime.h"
#include "KorvaneApp/Runtime/ScreenRoute.h"
#include "KorvaneApp/Runtime/TobrinHandoff.h"
#include "KorvaneApp/SpotsScreen/SpotsScreenRules.h"
#include "KorvaneApp/Widgets/ScreenChrome.h"
#include "KorvaneApp/Widgets/TileMapView.h"
#include "UI/CommandRouting.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLineEdit;
class QMenu;
class QSplitter;

namespace korvane {

class PlaceSearch;
class SegmentedPicker;
class SpotInspectorModel;
class SpotInspectorView;
class SpotsMapModel;
class SpotsMapView;

// What the screen needs of the window around it.
struct SpotsScreenHooks {
    std::function<std::optional<ScreenRoute>()> pendingRoute = [] { return std::nullopt; };
    std::function<void()> clearPendingRoute = [] {};
    // Sets the assistant's hand-off and opens a new chat.
    std::function<void(TobrinHandoff)> askTobrin = [](TobrinHandoff) {};
    std::function<void(ScreenRoute)> showRoute = [](ScreenRoute) {};
    std::function<std::string()> webHost = [] { return std::string(); };
    std::function<void(const std::string&)> openURL = [](const std::string&) {};
    std::string mapsWebLink = defaultMapsWebLink;
    std::shared_ptr<PlaceSearch> places;
    TileMapView::Options map;
};

// The spots screen: the map and the inspector side by side (the split remembered between runs),
// the source switch, "Drop Pin", the search field and its results menu.
class SpotsScreen : public QWidget, public ScreenChrome, public CommandResponder {
public:
    static constexpr const char* splitAutosaveName = "KorvaneSpotsInspector";

    SpotsScreen(std::shared_ptr<SpotsMapModel> model, std::shared_ptr<SpotInspectorModel> inspector,
                SpotsScreenHooks hooks, QWidget* parent = nullptr);

    std::vector<ToolbarItem*> toolbarItems() override;
    std::optional<QString> chromeTitle() const override { return QStringLiteral("Spots"); }
    std::optional<QString> chromeSubtitle() const override;

    // CommandResponder: Edit ▸ Find puts the caret in the search field.
    bool respondsTo(const QString& name) const override { return name == QStringLiteral("focusSearch:"); }
    void perform(const Command& command) override;

    SpotsMapView* mapController() const { return map_; }
    SpotInspectorView* inspectorView() const { return inspectorView_; }
    QSplitter* splitter() const { return split_; }
    QLineEdit* searchField() const { return search_; }
    // The results menu on show (the last one popped up), for the tests.
    QMenu* resultsMenu() const { return menu_; }
    SpotsSearch& searching() { return *searching_; }

    void dropPinAtCentre();
    void submitSearch();
    void revealSpot(const std::string& pinId);
    void revealPlace(GeoPoint at);
    // The menu command: the hand-off for the selection, when one can be made.
    bool canAskTobrin() const;
    void askTobrin();
    void refresh();
    void takePendingRoute();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showResults(std::vector<SpotPin> spots, std::vector<PlaceResult> places);
    void openPhoto(const SpotPhotoItem& photo, const SpotPin& pin);
    void openInMaps(const SpotPin& pin, const std::string& name);
    void refreshChrome();
    void syncSelection();
    void saveSplit();
    void restoreSplit();

    std::shared_ptr<SpotsMapModel> model_;
    std::shared_ptr<SpotInspectorModel> inspector_;
    SpotsScreenHooks hooks_;
    QSplitter* split_;
    SpotsMapView* map_;
    SpotInspectorView* inspectorView_;
    SegmentedPicker* source_ = nullptr;
    QLineEdit* search_;
    std::vector<ToolbarItem*> items_;
    QMenu* menu_ = nullptr;
    std::unique_ptr<SpotsSearch> searching_;
    std::optional<std::string> subtitle_;
    std::optional<std::string> lastSelectionID_;
    int inspectorWidth_ = 336; // 0.28 of a 1200-point window
    Lifetime lifetime_;
};

} // namespace korvane
