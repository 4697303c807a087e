#pragma once

namespace korvane {

// Makes Preferences apply the chosen appearance to the whole application: `system` clears the
// application's own appearance so that it follows the system, `light` and `dark` set the light
// and the dark appearance. Does nothing while there is no application object yet.
void installAppearanceApplier();

// Makes the system appearance the desktop's from now on: the colour scheme its settings portal
// states, else its palette; each change on the desktop follows at once.
void followDesktopAppearance();

} // namespace korvane
