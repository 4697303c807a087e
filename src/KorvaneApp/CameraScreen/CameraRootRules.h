#pragma once

#include "KorvaneApp/Camera/CameraModel.h"
#include "KorvaneApp/Camera/CameraSessionTypes.h"
#include "KorvaneApp/CameraScreen/CameraControlsTable.h"

#include <optional>
#include <string>

namespace korvane {

// The one page the camera screen shows under its header, decided by the phase and the route
// alone.
struct CameraRootPage {
    enum class Kind { route, connect, hub, unconnected };

    Kind kind = Kind::connect;
    CameraRoute route; // `route` only

    static CameraRootPage of(CameraRoute route) { return {Kind::route, std::move(route)}; }
    static CameraRootPage connect() { return {Kind::connect, {}}; }
    static CameraRootPage hub() { return {Kind::hub, {}}; }
    static CameraRootPage unconnected() { return {Kind::unconnected, {}}; }

    friend bool operator==(const CameraRootPage& a, const CameraRootPage& b) {
        return a.kind == b.kind && (a.kind != Kind::route || a.route == b.route);
    }
};

// Home is the hub once a connected camera has told what it is, else the connect page; every
// other route is its own page while connected and the not-connected page otherwise.
CameraRootPage cameraRootPage(const CameraState& state, const CameraRoute& route);

// What the screen does with the page chosen: nothing for the page it shows; from one album search
// to another while the album page is up, that page takes the new search and loads it; any other
// page is made afresh.
enum class CameraRootChange { keep, applySearch, install };
CameraRootChange cameraRootChange(const std::optional<CameraRootPage>& shown, bool showingAlbum,
                                  const std::optional<CameraAlbumSearch>& albumSearch,
                                  const CameraRootPage& chosen);

// The header's title: the camera's model name, "Camera" without one.
std::string cameraHeaderName(const CameraState& state);

// The question the screen asks when a camera's certificate changed: both fingerprints named, the
// new one trusted only on its confirm.
CameraConfirmation certificateChangeConfirmation(const CameraCertificateChange& change);

} // namespace korvane
