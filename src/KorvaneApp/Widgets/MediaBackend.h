#pragma once

namespace korvane {

// Picks Qt's FFmpeg backend for playback unless QT_MEDIA_BACKEND says otherwise: it decodes with
// the FFmpeg libraries we install, where the GStreamer one would need decoder plugins we do not.
// A probe of VDPAU where no VDPAU driver is installed is kept from writing to the terminal.
// Called before the QApplication exists, which reads the choice once.
void chooseMediaBackend();

} // namespace korvane
