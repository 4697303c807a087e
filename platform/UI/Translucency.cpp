/*
 * Answers from the override when one is set, and otherwise asks the X server afresh on each call.
 * Without an X11 connection the answer is yes; on X11, a failed request counts as no compositing.
 */
#include "UI/Translucency.h"

#include <QGuiApplication>
#include <cstdlib>
#include <string>
#include <xcb/xcb.h>

namespace korvane {

namespace {

std::optional<bool>& overridden() {
    static std::optional<bool> value;
    return value;
}

// A compositing manager owns the selection _NET_WM_CM_S<screen> of the screen it composites;
// the application's windows are on the display's first screen.
bool x11Composited(xcb_connection_t* connection) {
    const std::string name = "_NET_WM_CM_S0";
    // The 1 asks only for an existing atom: none means no client has ever named this selection. An
    // atom outlives its creator, so the owner is checked too.
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, static_cast<uint16_t>(name.size()), name.c_str()),
        nullptr);
    if (!atom) {
        return false;
    }
    const xcb_atom_t selection = atom->atom;
    // Replies are allocated by xcb and freed by the caller, after the needed field is copied.
    std::free(atom);
    if (selection == XCB_ATOM_NONE) {
        return false;
    }
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
    if (!owner) {
        return false;
    }
    const bool owned = owner->owner != XCB_WINDOW_NONE;
    std::free(owner);
    return owned;
}

} // namespace

bool Translucency::windowsBlend() {
    if (overridden()) {
        return *overridden();
    }
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) {
        return true;
    }
    return x11Composited(x11->connection());
}

void Translucency::overrideWindowsBlend(std::optional<bool> blend) {
    overridden() = blend;
}

} // namespace korvane
