/*
 * Turns the camera state and the route into decisions and texts for the camera screen, without
 * touching a widget. cameraRootPage() picks the page, and cameraRootChange() then compares that
 * choice with what is on screen to say how much has to be rebuilt. The functions hold no state of
 * their own between calls.
 */
#include "KorvaneApp/CameraScreen/CameraRootRules.h"

#include "KorvaneApp/Camera/CameraCertificateTrust.h"

namespace korvane {

CameraRootPage cameraRootPage(const CameraState& state, const CameraRoute& route) {
    const bool connected = state.phase == CameraPhase::connected;
    if (route.page == CameraRoute::Page::home) {
        // The connected phase alone does not bring up the hub: until `state.camera` is filled,
        // home stays on the connect page.
        return connected && state.camera ? CameraRootPage::hub() : CameraRootPage::connect();
    }
    return connected ? CameraRootPage::of(route) : CameraRootPage::unconnected();
}

CameraRootChange cameraRootChange(const std::optional<CameraRootPage>& shown, bool showingAlbum,
                                  const std::optional<CameraAlbumSearch>& albumSearch,
                                  const CameraRootPage& chosen) {
    const auto isAlbum = [](const CameraRootPage& page) {
        return page.kind == CameraRootPage::Kind::route && page.route.page == CameraRoute::Page::album;
    };
    // Tested before the equality below, because album pages with different searches are unequal
    // and would be installed afresh. If the widget up for the album route is no album view,
    // `showingAlbum` is false and the plain comparison decides.
    if (shown && isAlbum(*shown) && isAlbum(chosen) && showingAlbum) {
        return albumSearch == chosen.route.search ? CameraRootChange::keep : CameraRootChange::applySearch;
    }
    if (shown && *shown == chosen) {
        return CameraRootChange::keep;
    }
    return CameraRootChange::install;
}

CameraConfirmation certificateChangeConfirmation(const CameraCertificateChange& change) {
    // A host with a colon in it, as an IPv6 literal has, is bracketed so that the port's colon
    // stays distinct.
    const std::string address =
        (change.host.find(':') == std::string::npos ? change.host : "[" + change.host + "]") + ":" +
        std::to_string(change.port);
    return {
        .title = "Trust the camera\u2019s new certificate?",
        .description =
            "The camera at " + address +
            " shows a certificate other than the one this computer trusted before. Trust the new "
            "one only if the camera was reset or given a new certificate; otherwise another device "
            "may be answering at its address.",
        .confirm = "Trust New Certificate",
        .facts = {{"Trusted before", cameraCertificateFingerprint(change.pinned)},
                  {"Shown now", cameraCertificateFingerprint(change.offered)}},
    };
}

std::string cameraHeaderName(const CameraState& state) {
    if (state.camera && state.camera->model) {
        return *state.camera->model;
    }
    return "Camera";
}

} // namespace korvane
