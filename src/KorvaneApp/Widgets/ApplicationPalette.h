#pragma once

#include "UI/Appearance.h"

#include <QPalette>

namespace korvane {

// The palette of the stock widgets (menus, message boxes, dialogs, tooltips) in the light or
// the dark appearance: every role of every colour group set, so that nothing of a desktop
// palette of the other kind shows through.
QPalette applicationPalette(AppearanceName appearance);

// Makes the application's palette `applicationPalette` of its effective appearance from now on,
// so that the menus, message boxes and dialogs look like the windows around them; an alert's
// destructive button is drawn in the screens' destructive colour.
void installApplicationPalette();

} // namespace korvane
