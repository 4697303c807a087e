#pragma once

#include "Concurrency/Channel.h"
#include "Concurrency/Executor.h"
#include "Concurrency/Lifetime.h"
#include "Concurrency/SerialChain.h"
#include "Concurrency/Task.h"
#include "Imaging/Bitmap.h"
#include "KorvaneApp/Camera/CameraAlbumTypes.h"
#include "KorvaneApp/Camera/CameraFrameDecoder.h"
#include "KorvaneApp/Camera/CameraJSONReaders.h"
#include "KorvaneApp/Camera/CameraNewestFrame.h"
#include "KorvaneApp/Camera/CameraService.h"
#include "KorvaneApp/Camera/CameraSessionTypes.h"
#include "KorvaneApp/Runtime/RuntimeHooks.h"
#include "Observation/Observable.h"

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

// Where the album page stands; every member may be unset.
struct CameraAlbumSearch {
    std::optional<std::string> storage;
    std::optional<std::string> directory;
    // Counted from 1; unset stands for the first page (and is not the same value as 1).
    std::optional<int> page;
    std::optional<CameraAlbumFilter> filter;

    bool operator==(const CameraAlbumSearch&) const = default;
};

// The camera page the camera screens show.
struct CameraRoute {
    enum class Page { album, photo, home, live, settings, info, controls };

    Page page = Page::home;
    CameraAlbumSearch search; // `album` only
    std::string contentId;    // `photo` only: the card file shown

    static CameraRoute album(CameraAlbumSearch search) { return {Page::album, std::move(search), {}}; }
    static CameraRoute photo(std::string contentId) { return {Page::photo, {}, std::move(contentId)}; }
    static CameraRoute home() { return {Page::home, {}, {}}; }
    static CameraRoute live() { return {Page::live, {}, {}}; }
    static CameraRoute settings() { return {Page::settings, {}, {}}; }
    static CameraRoute info() { return {Page::info, {}, {}}; }
    static CameraRoute controls() { return {Page::controls, {}, {}}; }

    // Same page and, for the album and a photo, the same payload.
    friend bool operator==(const CameraRoute& a, const CameraRoute& b) {
        if (a.page != b.page) {
            return false;
        }
        if (a.page == Page::album) {
            return a.search == b.search;
        }
        if (a.page == Page::photo) {
            return a.contentId == b.contentId;
        }
        return true;
    }
};

// A subscription to camera events: letting go of the last reference ends it. The ending runs on
// the GUI thread (moved there when the last reference goes elsewhere).
class CameraEventObservation {
public:
    explicit CameraEventObservation(std::function<void()> cancelHandler)
        : cancelHandler_(std::move(cancelHandler)) {}
    ~CameraEventObservation();
    CameraEventObservation(const CameraEventObservation&) = delete;
    CameraEventObservation& operator=(const CameraEventObservation&) = delete;

private:
    std::function<void()> cancelHandler_;
};

// What tests change of a camera model; the application takes the defaults.
struct CameraModelOptions {
    // Runs the strands of the service's parts; the shared thread pool when unset.
    Executor* serviceBase = nullptr;
    // Decodes the frames; the worker pool's imaging when unset.
    std::shared_ptr<CameraFrameDecoder> decoder;
};

// The camera screens' one handle on tethered shooting: owns the session `CameraService` and
// carries what it publishes onto the GUI thread as observed properties (the newest state,
// transfer and overlay facts win; every event reaches the subscribers in order), decodes live-view
// frames off the GUI thread and keeps the newest for the screen, and runs live-view requests one
// after another.
// One per run, made through the run's component registry (`resolve`) and shut down by its
// take-down. GUI thread only.
class CameraModel : public std::enable_shared_from_this<CameraModel> {
public:
    using EventHandler = std::function<void(const CameraEventNotice&)>;
    using ErrorHandler = std::function<void(std::exception_ptr)>;

    using Options = CameraModelOptions;

    // A model over `store`, writing through `logger`'s child "camera", with the session's
    // `dependencies`. The saved cameras are being loaded when it returns.
    static std::shared_ptr<CameraModel> make(CameraConnectionsStore store, const KorvaneLogger& logger,
                                             CameraService::Dependencies dependencies, Options options = {});

    // The run's one model, made by `make()` the first time and registered unless the take-down
    // has begun. A new model is shut down by the take-down and goes back to the home page when the
    // account changes.
    template <class User>
    static std::shared_ptr<CameraModel> resolve(BasicRuntimeHooks<User>& hooks,
                                                const std::function<std::shared_ptr<CameraModel>()>& make) {
        return hooks.template component<CameraModel>([&] {
            std::shared_ptr<CameraModel> model = make();
            std::weak_ptr<CameraModel> weak = model;
            hooks.addDisposer([weak]() -> Async<void> {
                if (auto model = weak.lock()) {
                    co_await model->shutdown();
                }
            });
            hooks.observeAccount([weak](const std::optional<User>&) {
                if (auto model = weak.lock()) {
                    model->setRoute(CameraRoute::home());
                }
            });
            return model;
        });
    }

    ~CameraModel();
    CameraModel(const CameraModel&) = delete;
    CameraModel& operator=(const CameraModel&) = delete;

    // Observed; a write of an equal value tells nobody.
    const CameraState& state() const { return state_.get(); }
    const CameraTransferState& transfer() const { return transfer_.get(); }
    const std::optional<CameraLiveViewInfo>& liveViewInfo() const { return liveViewInfo_.get(); }
    const CameraRoute& route() const { return route_.get(); }
    void setRoute(CameraRoute route) {
        if (route.page == CameraRoute::Page::album) {
            lastAlbumSearch_ = route.search;
        }
        route_.set(std::move(route));
    }
    // Where the album last stood (card, folder, page and filter), for a photo opened from it to
    // go back to; the whole album before it was ever shown.
    const CameraAlbumSearch& lastAlbumSearch() const { return lastAlbumSearch_; }

    // The session: screens call its operations and read the outcome back from the properties.
    const std::shared_ptr<CameraService>& service() const { return service_; }

    // The newest decoded live-view frame. Frames come only while live view is asked for: asking
    // for it off empties the picture, and a frame still on its way then, or after the shutdown, is
    // dropped.
    const std::shared_ptr<CameraNewestFrame>& newestFrame() const { return newestFrame_; }
    // How the screen shows frames: the longer side of the picture on the screen, in pixels, and
    // the screen's refresh period. Frames are decoded at that size and no more often than that.
    void setFrameShown(int shownSize, Clock::Duration refresh) { frames_->setShown(shownSize, refresh); }

    // Calls `handler` with every camera event until the returned token is let go.
    std::shared_ptr<CameraEventObservation> observeEvents(EventHandler handler);

    // Asks for live view on (at `size`, with the overlay facts when `detail`) or off. Requests run
    // one after another in the order they were made; a changed size or detail while on restarts
    // live view. A failed start is told to `onError` only.
    void setLiveView(bool on, CameraLiveViewSize size, bool detail, ErrorHandler onError);
    // The last live-view request, finished or not; none before the first.
    const std::optional<Task<void>>& liveViewRequest() const { return liveViewChain_; }

    // Ends the session and detaches from it: nothing the service does reaches the model after.
    Async<void> shutdown();

    // Starts `fn()` as the model's work: what the user asked of the camera (a connect, a write, a
    // save, a delete) goes on when the page that asked closes, and ends with the model. The page
    // awaits the returned task in its own lifetime to show the outcome.
    template <class F> auto perform(F fn) { return lifetime_.spawn(std::move(fn)); }

private:
    CameraModel() = default;

    void keepFrame(CameraLiveFrame frame);

    CameraAlbumSearch lastAlbumSearch_;

    Observable<CameraState> state_{CameraState{}};
    Observable<CameraTransferState> transfer_{CameraTransferState{}};
    Observable<std::optional<CameraLiveViewInfo>> liveViewInfo_{std::nullopt};
    Observable<CameraRoute> route_{CameraRoute::home()};

    std::shared_ptr<CameraService> service_;
    std::shared_ptr<CameraFrameDecoder> frames_;
    std::shared_ptr<CameraNewestFrame> newestFrame_ = std::make_shared<CameraNewestFrame>();
    std::map<std::uint64_t, EventHandler> eventHandlers_;
    std::uint64_t nextHandler_ = 0;
    std::vector<Task<void>> listeners_;
    std::optional<SerialChain> liveViewRequests_;
    std::optional<Task<void>> liveViewChain_;
    bool liveViewRequested_ = false;
    // Whether frames are shown: from when a start runs, after the stop before it, until live view
    // is asked off.
    bool framesOpen_ = false;
    bool shutDown_ = false;
    Lifetime lifetime_;
};

} // namespace korvane
