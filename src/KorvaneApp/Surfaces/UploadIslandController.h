#pragma once

#include "Concurrency/Clock.h"
#include "Concurrency/Lifetime.h"
#include "KorvaneApp/Surfaces/SurfaceHooks.h"
#include "KorvaneApp/Surfaces/UploadIslandFeed.h"
#include "KorvaneApp/Surfaces/UploadIslandGeometry.h"
#include "KorvaneApp/Surfaces/UploadIslandView.h"

#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace korvane {

class UploadIslandPanel;
class UploadThumbnails;

// Shows the upload island while uploads run: follows the uploads into its feed, places and sizes
// the panel from the displays and out of the focused window's way, grows it while the pointer
// rests on the island, follows display changes and the focused window, and opens the uploads
// screen on a click. Made when the island is switched on, started
// once, stopped and dropped when it is switched off. GUI thread only.
class UploadIslandController : public std::enable_shared_from_this<UploadIslandController> {
public:
    struct Hooks {
        UploadsLookup source;
        // Selects the uploads screen and shows the main window.
        std::function<void()> showUploads;
        // The tile loader for a new island, taken when the island is made: the runtime's
        // thumbnails while start-up is ready; none answers no image.
        std::function<UploadIslandThumbnailView::Loader()> thumbnails;
        // The displays in the system's order.
        std::function<std::vector<UploadIslandGeometry::Screen>()> screens =
            UploadIslandGeometry::currentScreens;
        // Where windows' title bars, menus and toolbars are, which the island keeps out of: the
        // focused window's first.
        std::function<std::vector<QRectF>()> keepClear = windowControls;
        // Whether the application's own window is on show with its uploads page, which says what
        // the island would: the island then stands aside, never over the page. Read inside an
        // observation (what it reads observably makes the island look again) and whenever the
        // focus moves; none never stands aside.
        std::function<bool()> pageShowsUploads = {};
        // The frame of the application's main window while it is on show (shown, not minimised),
        // whose content the island never covers while it is in front; none never stands aside.
        std::function<std::optional<QRectF>()> ownWindow = {};
        // Whether another application's window is the active one, in front of the application's.
        std::function<bool()> anotherInFront = anotherApplicationActive;
    };

    // Whether the window manager names another application's window the active one.
    static bool anotherApplicationActive();

    // The focused window's controls as the window manager tells them, then those of the
    // application's own windows on show (UploadIslandGeometry::windowControls).
    static std::vector<QRectF> windowControls();

    static std::shared_ptr<UploadIslandController> make(Hooks hooks, Clock& clock);
    static std::shared_ptr<UploadIslandController> make(Hooks hooks);
    UploadIslandController(Hooks hooks, Clock& clock);
    ~UploadIslandController();

    // The tiles' loader over the runtime's upload thumbnails (what `Hooks::thumbnails` gives
    // while start-up is ready): an item's thumbnail, none when it has none.
    static UploadIslandThumbnailView::Loader thumbnailLoader(std::shared_ptr<UploadThumbnails> thumbnails);

    void start();
    // Ends the observations and the feed, hides and drops the panel. The controller is then
    // discarded.
    void stop();

    void present(const UploadIslandModel::Summary& summary);
    void dismiss();
    void setExpanded(bool expanded);
    void openUploads();
    void screensChanged();
    // Another window took the focus, or the focused one moved: the island moves out of its way.
    void focusedWindowChanged();
    // The island is off the screen while the application's own uploads page shows, and comes
    // back with the summary of the moment once it no longer does.
    bool standsAside() const { return standsAside_; }

    UploadIslandPanel* panel() const { return panel_.get(); }
    UploadIslandView* island() const { return island_; }
    bool expanded() const { return expanded_; }
    const std::optional<UploadIslandModel::Summary>& summary() const { return summary_; }
    UploadIslandFeed& feed() const { return *feed_; }

private:
    std::optional<UploadIslandGeometry> lookUpGeometry();
    // Where the island goes now: out of the windows' controls, and clear of the application's own
    // window in front of them; none where it has no place.
    std::optional<UploadIslandGeometry> placement() const;
    void makePanelAndIsland(const UploadIslandGeometry& geometry);
    void placePanel(const UploadIslandGeometry& geometry, bool expanded);
    void watchScreens();
    void setStandsAside(bool aside);

    Hooks hooks_;
    Clock& clock_;
    std::shared_ptr<UploadIslandFeed> feed_;
    std::unique_ptr<UploadIslandPanel> panel_;
    UploadIslandView* island_ = nullptr;
    std::optional<UploadIslandGeometry> geometry_;
    std::optional<UploadIslandModel::Summary> summary_;
    bool expanded_ = false;
    bool standsAside_ = false;
    // The observations, the screens' and the focus's watches, the feed and the panel: ended
    // first, when the controller stops or goes.
    Lifetime lifetime_;
};

} // namespace korvane
