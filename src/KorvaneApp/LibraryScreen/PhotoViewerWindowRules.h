#pragma once

#include "KorvaneApp/Library/PhotoDetail.h"
#include "KorvaneApp/Library/PhotoSummary.h"

#include <optional>
#include <string>

namespace korvane {

// What a key does in the viewer: the arrows step, Space closes; with Shift, Ctrl, Alt or Meta
// held nothing is the viewer's.
enum class ViewerKey { unhandled, previous, next, close };
struct ViewerKeyPress {
    enum class Key { left, right, space, other };
    Key key = Key::other;
    bool modified = false;
};
ViewerKey viewerKeyAction(const ViewerKeyPress& press);

// The photo's own address to share: its `url` text when it is an absolute URL; none otherwise.
std::optional<std::string> viewerShareLink(const std::optional<PhotoSummary>& photo);

// The viewer's title: the detail's title, else the original file name, else the file name (of the
// detail's photo when a detail is stored); "Photo" without a photo.
std::string viewerTitleText(const std::optional<PhotoSummary>& photo,
                            const std::optional<PhotoDetail>& detail);

} // namespace korvane
