#pragma once

#include "KorvaneApp/Camera/CameraAlbumTypes.h"
#include "KorvaneCCAPI/models/CCAPILiveViewIncidental.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

// The facts drawn over the live-view picture, and the geometry with which the live-view screen
// draws them and reads taps. All pure.

struct CameraOverlayPoint {
    double x = 0;
    double y = 0;

    bool operator==(const CameraOverlayPoint&) const = default;
};

struct CameraOverlaySegment {
    CameraOverlayPoint from;
    CameraOverlayPoint to;

    bool operator==(const CameraOverlaySegment&) const = default;
};

struct CameraImagePixel {
    int x = 0;
    int y = 0;

    bool operator==(const CameraImagePixel&) const = default;
};

// AF frame statuses shown even when the frame is not selected.
bool isShownAfFrameStatus(std::int64_t status);

// The camera's report beside the frames as the screens use it: at most 64 AF frames, the
// picture's rectangle only when it has an area, angles in degrees less whole turns (reported in
// hundredths; above 180 counted the other way round).
CameraLiveViewInfo cameraLiveViewInfo(const CCAPILiveViewIncidental& incidental);

// The outline of one histogram channel as a closed shape over width × height, y growing
// downwards: the bottom-left corner, one point per value (to a tenth), the bottom-right corner.
std::vector<CameraOverlayPoint> histogramPoints(const std::vector<int>& values, double width, double height);

// The horizon of the electronic level in image pixels: two segments either side of the centre,
// their length and the gap between them scaled with the width only.
std::array<CameraOverlaySegment, 2> levelSegments(double rollDegrees, double width, double height);

// The image pixel under a point of a view showing the image scaled to fit and centred; none in
// the bands around the image or when either size is empty. The far edges give the width or
// height itself.
std::optional<CameraImagePixel> imagePoint(CameraOverlayPoint point, double viewWidth, double viewHeight,
                                           double imageWidth, double imageHeight);

// Minutes and seconds of a movie's recording time, "m:ss", minutes not wrapped into hours.
std::string movieClockText(int seconds);

} // namespace korvane
