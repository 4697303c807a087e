/*
 * Turns a live-view incidental record into bounded overlay data, and does the arithmetic for
 * drawing it and for mapping a view point back to the picture. cameraLiveViewInfo filters and
 * narrows the reported numbers; its histogram channels and roll angle have the forms
 * histogramPoints and levelSegments take to produce view coordinates. imagePoint goes the other
 * way, from view to image pixels, and movieClockText formats a duration. All are free functions
 * without shared state.
 */
#include "KorvaneApp/Camera/CameraLiveViewOverlay.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <numbers>

namespace korvane {

namespace {

int clampedInt(std::int64_t value) {
    // Limits the value before narrowing, because a plain cast would turn a number too large for
    // int into an unrelated one; 3,000,000,000 becomes 2,147,483,647 here.
    return static_cast<int>(
        std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

std::optional<int> clampedInt(const std::optional<std::int64_t>& value) {
    if (!value) {
        return std::nullopt;
    }
    // Picks the overload for plain integers, an exact match for the unwrapped value, so this does
    // not call itself.
    return clampedInt(*value);
}

std::vector<int> channel(const std::vector<std::int64_t>& values) {
    std::vector<int> out;
    out.reserve(values.size());
    for (auto value : values) {
        out.push_back(clampedInt(value));
    }
    return out;
}

// Used for widths and heights, where zero means there is nothing to draw. Positions are tested for
// presence only, since 0 is a valid coordinate.
bool presentNonZero(const std::optional<std::int64_t>& value) {
    return value && *value != 0;
}

// Hundredths of a degree as degrees within (-180, 180].
std::optional<double> angle(const std::optional<std::int64_t>& reported) {
    if (!reported) {
        return std::nullopt;
    }
    const double r = std::fmod(static_cast<double>(*reported) / 100.0, 360.0);
    return r > 180.0 ? r - 360.0 : r;
}

double tenth(double z) {
    return std::round(z * 10.0) / 10.0;
}

} // namespace

bool isShownAfFrameStatus(std::int64_t status) {
    static constexpr std::array<std::int64_t, 5> shown{1, 2, 4, 32, 48};
    // Matches whole numbers, not bits: 1 and 2 are shown, but 3 is not.
    return std::find(shown.begin(), shown.end(), status) != shown.end();
}

CameraLiveViewInfo cameraLiveViewInfo(const CCAPILiveViewIncidental& incidental) {
    constexpr std::size_t maxAfFrames = 64;
    CameraLiveViewInfo info;
    if (const auto& data = incidental.liveviewdata) {
        if (data->histogram && !data->histogram->empty()) {
            // The lists are told apart by position alone. The first is there because of the
            // emptiness test above; each later one needs its own size check, and lists past the
            // fourth are ignored.
            const auto& lists = *data->histogram;
            CameraHistogram histogram;
            histogram.luminance = channel(lists[0]);
            if (lists.size() >= 2) {
                histogram.red = channel(lists[1]);
            }
            if (lists.size() >= 3) {
                histogram.green = channel(lists[2]);
            }
            if (lists.size() >= 4) {
                histogram.blue = channel(lists[3]);
            }
            info.histogram = std::move(histogram);
        }
        if (data->afframe) {
            for (const auto& frame : *data->afframe) {
                // Counts the frames kept, not those looked at, so skipped frames do not use up the
                // limit.
                if (info.afFrames.size() >= maxAfFrames) {
                    break;
                }
                // A selected frame is kept whatever its status, even without one. Any other needs
                // a shown status, so select 0 with status 3 is dropped.
                const bool selected = frame.select && *frame.select == 1;
                if (!selected && !(frame.status && isShownAfFrameStatus(*frame.status))) {
                    continue;
                }
                if (!frame.x || !frame.y || !presentNonZero(frame.width) || !presentNonZero(frame.height)) {
                    continue;
                }
                info.afFrames.push_back({
                    .rect = {static_cast<double>(*frame.x), static_cast<double>(*frame.y),
                             static_cast<double>(*frame.width), static_cast<double>(*frame.height)},
                    .status = clampedInt(frame.status),
                    .selected = selected,
                });
            }
        }
        if (const auto& image = data->image; image && image->positionx && image->positiony &&
                                             presentNonZero(image->positionwidth) &&
                                             presentNonZero(image->positionheight)) {
            info.image = CameraLiveViewRect{
                static_cast<double>(*image->positionx), static_cast<double>(*image->positiony),
                static_cast<double>(*image->positionwidth), static_cast<double>(*image->positionheight)};
        }
    }
    if (const auto& angles = incidental.angleinformation) {
        // Set as soon as angle information exists, though each of the three members may still be
        // none; a reader must check the roll before using it.
        info.level = CameraLevel{
            .posture = clampedInt(angles->cameraposture),
            .rollDegrees = angle(angles->rolling),
            .pitchDegrees = angle(angles->pitching),
        };
    }
    return info;
}

std::vector<CameraOverlayPoint> histogramPoints(const std::vector<int>& values, double width, double height) {
    if (values.empty()) {
        return {};
    }
    const int largest = *std::max_element(values.begin(), values.end());
    // At least 1, so a histogram of zeros gives a flat line along the bottom and no division by
    // zero.
    const double divisor = largest > 1 ? largest : 1;
    // A single value would make the divisor zero, hence the separate case. For values 0, 5, 10 in
    // a 100 by 50 view the step is 50, and the curve runs through (0, 50), (50, 25) and (100, 0).
    const double step = values.size() == 1 ? width : width / static_cast<double>(values.size() - 1);
    std::vector<CameraOverlayPoint> points;
    points.reserve(values.size() + 2);
    // This point and the last one lie on the bottom edge, so the outline can be filled down to it.
    points.push_back({0, height});
    for (std::size_t i = 0; i < values.size(); ++i) {
        points.push_back(
            {tenth(step * static_cast<double>(i)), tenth(height - height * values[i] / divisor)});
    }
    points.push_back({width, height});
    return points;
}

std::array<CameraOverlaySegment, 2> levelSegments(double rollDegrees, double width, double height) {
    const double theta = -rollDegrees * std::numbers::pi / 180.0;
    const CameraOverlayPoint c{width / 2, height / 2};
    const double ux = std::cos(theta);
    const double uy = std::sin(theta);
    // Distances are fractions of the width in both directions, so the line keeps its length as it
    // turns. At roll 0 in a 100 by 50 view the segments run from x 30 to 46 and from 54 to 70, at
    // y 25.
    const auto along = [&](double distance) {
        return CameraOverlayPoint{c.x + distance * width * ux, c.y + distance * width * uy};
    };
    return {CameraOverlaySegment{along(-0.2), along(-0.04)}, CameraOverlaySegment{along(0.04), along(0.2)}};
}

std::optional<CameraImagePixel> imagePoint(CameraOverlayPoint point, double viewWidth, double viewHeight,
                                           double imageWidth, double imageHeight) {
    // Written as negated comparisons so that a size that is not a number is refused along with
    // zero and negative ones.
    if (!(imageWidth > 0) || !(imageHeight > 0) || !(viewWidth > 0) || !(viewHeight > 0)) {
        return std::nullopt;
    }
    // The picture is fitted whole and centred, leaving bars on two sides. A 200 by 100 image in a
    // 400 by 300 view has scale 2 and bars 50 high, so point (100, 150) maps to (50, 50), while
    // (100, 20) gives y -15 and is refused.
    const double scale = std::min(viewWidth / imageWidth, viewHeight / imageHeight);
    const double x = std::round((point.x - (viewWidth - imageWidth * scale) / 2) / scale);
    const double y = std::round((point.y - (viewHeight - imageHeight * scale) / 2) / scale);
    // Compared as doubles first, so that a point far outside (or not a number) never reaches the
    // conversion to int.
    if (!(x >= 0 && x <= imageWidth && y >= 0 && y <= imageHeight)) {
        return std::nullopt;
    }
    // The image size is a double and may itself exceed the int range, so passing the test above is
    // not enough for the conversion.
    if (x > std::numeric_limits<int>::max() || y > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    return CameraImagePixel{static_cast<int>(x), static_cast<int>(y)};
}

std::string movieClockText(int seconds) {
    // Minutes are not folded into hours: 3725 seconds gives 62:05.
    const int minutes = seconds / 60;
    const int rest = seconds - 60 * minutes;
    char buffer[16];
    auto minutesEnd = std::to_chars(buffer, buffer + sizeof buffer, minutes).ptr;
    std::string text(buffer, minutesEnd);
    text += ':';
    auto restEnd = std::to_chars(buffer, buffer + sizeof buffer, rest).ptr;
    // Pads single-digit seconds. The length comes from the end pointer because to_chars writes no
    // terminating zero.
    if (restEnd - buffer < 2) {
        text += '0';
    }
    text.append(buffer, restEnd);
    return text;
}

} // namespace korvane
