#pragma once

#include <QUrl>
#include <optional>

namespace korvane {

// What a "korvane-desktop:" link asks of the application: the upload screen, or only the main
// window.
struct AppLink {
    enum class Kind { upload, open };
    Kind kind = Kind::open;

    bool operator==(const AppLink&) const = default;

    // None for any URL of another scheme or of none. The first non-empty piece of the host, else
    // of the path, names the target: "upload" or "uploads" in any letter case is the upload
    // screen; anything else, nothing included, is the main window.
    static std::optional<AppLink> parse(const QUrl& url);
};

} // namespace korvane
