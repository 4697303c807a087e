#pragma once

namespace korvane {

// FFmpeg's own messages, which its libraries write to standard error (Qt's playback shares the
// libraries, and so these messages): shown or not, now and whenever the video support opens.
struct MediaLogging {
    static void showLibraryMessages(bool shown);
    // A decoder that finds no VA-API device probes VDPAU, and libvdpau writes "Failed to open
    // VDPAU backend …" to standard error for a driver that is not installed. Where no VDPAU
    // driver is installed at all and the user names none (VDPAU_DRIVER, VDPAU_DRIVER_PATH), the
    // probe is pointed at a driver of ours that declines quietly: nothing that could decode is
    // lost. Called before anything decodes, while the process has one thread (it sets the
    // environment).
    static void quietMissingVideoDrivers();
};

} // namespace korvane
