#pragma once

namespace korvane::Desktop {

// Whether the desktop offers its own file chooser: the file-chooser portal
// (org.freedesktop.portal.FileChooser) answers on the session bus. No session bus, no portal
// service or no answer within a moment: false, and Qt's own dialog is used instead. Main thread.
bool fileChooserPortalAvailable();

} // namespace korvane::Desktop
