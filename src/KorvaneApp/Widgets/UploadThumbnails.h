#pragma once

#include "Concurrency/Async.h"
#include "Concurrency/Clock.h"
#include "Concurrency/Continuation.h"
#include "Concurrency/ContinuousClock.h"
#include "Concurrency/Task.h"
#include "Concurrency/TaskScope.h"
#include "Imaging/Bitmap.h"
#include "KorvaneApp/Runtime/RuntimeHooks.h"
#include "KorvaneCore/cache/LRUCache.h"

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

// Small pictures of the local files waiting to upload, by upload item: the item's file is found
// through the transfers, rendered once into a square of 64 points at the screens' scale (a photo
// of a phone costs its scaled decode, not its full one), four renders at a time in arrival
// order, concurrent requests for one item joined into one render, and the 240 most recently used
// kept. A row's request waits a short settle first, so that rows that only pass through the view
// (a batch of fast uploads moves each row on within a fraction of a second) cost no decode. One
// per run, in its component registry. GUI thread only.
class UploadThumbnails : public std::enable_shared_from_this<UploadThumbnails> {
public:
    using Image = std::shared_ptr<const Bitmap>;
    // The local file of an upload item; none when there is no such item any more.
    using LocalPath = std::function<Async<std::optional<std::string>>(std::string itemID)>;
    // One thumbnail of a file; none when it cannot be made.
    using Render = std::function<Async<Image>(std::string path)>;

    static constexpr std::size_t cacheLimit = 240;
    static constexpr int slotCount = 4;
    // The side of the square a thumbnail fits, in points: the row's and the island's pictures
    // are smaller, and both are drawn from the one rendered.
    static constexpr int pointSize = 64;
    // That square in pixels at a screen's scale (1.25 gives 80).
    static int pixelSizeAt(double scale);
    // At the highest scale of the screens there are (2 without any): the one size for the run.
    static int screensPixelSize();
    // How long a requester that may stop wanting the item (a list row) must still want it before
    // its file is looked up and rendered.
    static constexpr std::chrono::milliseconds settleTime{300};

    // `clock` times the settle. Without `render`, `renderThumbnail` at `screensPixelSize()`.
    static std::shared_ptr<UploadThumbnails> make(LocalPath localPath, Render render = {});
    static std::shared_ptr<UploadThumbnails> make(LocalPath localPath, Render render, Clock& clock);

    // The run's one instance, made and registered on first use (unregistered once the run's
    // take-down has begun). The take-down ends its requests (`shutdown`); one made after it gives
    // nothing.
    template <class User>
    static std::shared_ptr<UploadThumbnails> shared(BasicRuntimeHooks<User>& hooks, LocalPath localPath,
                                                    Render render = {},
                                                    Clock& clock = ContinuousClock::shared()) {
        return hooks.template component<UploadThumbnails>([&] {
            std::shared_ptr<UploadThumbnails> made = make(std::move(localPath), std::move(render), clock);
            hooks.addDisposer([weak = std::weak_ptr(made)] { return shutdown(weak); });
            return made;
        });
    }
    // Ends every request and waits for them: one in its settle gives nothing at once, one waiting
    // for a slot gives nothing when its turn comes, a render under way still counts. Later
    // requests give nothing.
    static Async<void> shutdown(std::weak_ptr<UploadThumbnails> weak);

    // Whether the requester still shows the item (a list row still on screen).
    using Wanted = std::function<bool()>;

    // A thumbnail already made; a hit counts as a use.
    Image cachedImage(const std::string& itemID);
    // A request with `wanted` is made only while some requester of the item still wants it: one
    // that nobody wants any more once the settle is over, or by the time its turn comes, gives
    // nothing and caches nothing, so that a list scrolled past thousands of rows, or rows moved
    // on by a batch within the settle, render only the rows that stayed. A request without it is
    // always wanted, and begins at once.
    Async<Image> thumbnail(std::string itemID, Wanted wanted = {});

    // The stand-in for the desktop's thumbnailer: photos turned upright (a JPEG by the preview in
    // its EXIF block where that is large enough, else shrunk while it loads), RAW files by the
    // preview they embed, videos by a frame; nothing for other files. Runs on threads of its own
    // below the program's priority, never queued in front of the worker pool's other work.
    // It fits a square of `pixelSize`.
    static Async<Image> renderThumbnail(std::string path, int pixelSize);
    // The same, blocking.
    static std::optional<Bitmap> readThumbnail(const std::string& path, int pixelSize);

    int running() const { return running_; }
    std::size_t waiting() const { return waiting_.size(); }

private:
    UploadThumbnails(LocalPath localPath, Render render, Clock& clock)
        : localPath_(std::move(localPath))
        , render_(std::move(render))
        , clock_(clock) {}
    Async<void> acquire();
    void release();
    void store(const std::string& itemID, Image image);
    bool wanted(const std::string& itemID) const;

    struct Flight {
        Task<Image> task;
        std::vector<Wanted> wanted;
    };

    LocalPath localPath_;
    Render render_;
    Clock& clock_;
    LRUCache<std::string, Image> cache_{cacheLimit};
    std::map<std::string, Flight> inFlight_;
    int running_ = 0;
    std::deque<Continuation<void>> waiting_;
    // The requests' renders, each shared by the requesters of its item. They hold this object only
    // weakly, but a requester holds it while it waits: only their end lets the two go.
    TaskScope work_;
};

// Whether the key press being handled is a Ctrl shortcut typed into editable text (a line edit,
// or a text or plain-text edit that is not read-only): the uploads screen's commands leave such
// keys to the text. An application event filter, installed on the first call or by `install`,
// keeps the latest input event.
bool isCommandKeyForEditableText();

struct CommandKeyWatch {
    static void install();
};

} // namespace korvane
