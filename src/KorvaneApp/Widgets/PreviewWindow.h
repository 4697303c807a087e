#pragma once

#include "Base/Error.h"
#include "Concurrency/Async.h"

#include <QRect>
#include <QSize>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QKeyEvent;
class QWidget;

namespace korvane {

// A picture the preview window could not show.
class PreviewWindowError : public Error {
public:
    using Error::Error;
};

// The application's one preview window, standing in for the desktop's quick preview: a frameless
// tool window over the window it belongs to, showing one picture file and its title. It knows no
// feature: its current user names the item it asked for, lends it the key handling, the picture's
// frame on screen to open from, and a step run before each item shows. GUI thread only.
class PreviewWindow {
public:
    struct Item {
        std::string path;
        std::string title;

        bool operator==(const Item&) const = default;
    };

    // Made on first use.
    static PreviewWindow& shared();
    // Whether the shared window has been made, without making it.
    static bool exists();
    ~PreviewWindow();

    // What the window shows; none when nothing of ours is shown.
    const std::optional<Item>& item() const { return item_; }
    // 1 while an item is set, else 0.
    int itemCount() const { return item_ ? 1 : 0; }
    bool isVisible() const;

    // The identifier of what the window shows and of what was last asked for; the user's own
    // names (a photo's identifier), compared as plain text.
    std::optional<std::string> shownId;
    std::optional<std::string> requestedId;
    // The current user's handling of the keys pressed in the window; true means handled.
    std::function<bool(const QKeyEvent&)> keyHandler;
    // The picture's rectangle in global coordinates, for the opening zoom.
    std::function<std::optional<QRect>()> sourceFrame;
    // Run just before an item shows or replaces the one shown.
    std::function<void()> prepare;
    // The window the preview belongs to. Without one that is visible nothing can be presented.
    std::function<QWidget*()> host;

    // Shows the file, or replaces what the window shows; `shownId` becomes the `requestedId` of
    // the moment it was asked. The picture is decoded on the worker pool at the size the window
    // shows it (the screen's at most, in device pixels), within the limits of a place of that
    // size; the window goes on answering meanwhile and shows it once it is in. True once shown;
    // false when a later present or a close came while it was decoded, which then holds. Throws
    // PreviewWindowError and changes nothing: "The desktop window is unavailable" when the host
    // window is missing or hidden (when asked or once decoded), "Unable to preview the photo"
    // when the file is no picture or beyond those limits.
    Async<bool> present(std::string path, std::string title);
    // Hides the window and forgets the item and both identifiers; the hooks stay. A present still
    // decoding shows nothing.
    void close();

    // The frame to open from: empty under reduce motion or when the user gives none.
    QRect openingFrame() const;
    // Handles a key event reaching the window: key presses go to `keyHandler`, whose answer is
    // returned; any other event, or no handler, answers false.
    bool handleKey(const QKeyEvent& event);

    // The window itself, for its own tests and pictures.
    QWidget* widget() const;
    // The pixel size of the picture shown, as it was decoded; empty when none is.
    QSize pictureSize() const;

    class View;

private:
    PreviewWindow();
    std::optional<Item> item_;
    View* view_ = nullptr;
    // Raised by every present and close: a decode that ends under another number was overtaken.
    std::uint64_t generation_ = 0;
};

} // namespace korvane
