/*
 * Decides, without touching any widget, what a key press does in the viewer, which link a photo
 * can share and what the title says; missing data leads to a fallback or to none.
 */
#include "KorvaneApp/LibraryScreen/PhotoViewerWindowRules.h"

#include <QUrl>

namespace korvane {

ViewerKey viewerKeyAction(const ViewerKeyPress& press) {
    if (press.modified) {
        return ViewerKey::unhandled;
    }
    switch (press.key) {
    case ViewerKeyPress::Key::left:
        return ViewerKey::previous;
    case ViewerKeyPress::Key::right:
        return ViewerKey::next;
    case ViewerKeyPress::Key::space:
        return ViewerKey::close;
    case ViewerKeyPress::Key::other:
        break;
    }
    return ViewerKey::unhandled;
}

std::optional<std::string> viewerShareLink(const std::optional<PhotoSummary>& photo) {
    if (!photo || !photo->url || photo->url->empty()) {
        return std::nullopt;
    }
    // Strict parsing rejects malformed text instead of repairing it, and a URL without a scheme,
    // such as "a/b.jpg", counts as relative. The caller gets the stored text, not QUrl's rewritten
    // form.
    const QUrl url(QString::fromStdString(*photo->url), QUrl::StrictMode);
    if (!url.isValid() || url.isRelative()) {
        return std::nullopt;
    }
    return *photo->url;
}

std::string viewerTitleText(const std::optional<PhotoSummary>& photo,
                            const std::optional<PhotoDetail>& detail) {
    if (!photo) {
        return "Photo";
    }
    if (detail && detail->title) {
        return *detail->title;
    }
    const PhotoSummary& named = detail ? detail->photo : *photo;
    return named.details.originalFilename.value_or(named.filename);
}

} // namespace korvane
