/*
 * Pure functions with no state of their own: each takes camera data, user input or text and
 * returns a value, so the live-view controls can redraw from them at any time. Numbers from a
 * slider or an event are held to the range of `int` before they are returned as zoom positions.
 * `CameraFlickerView::of` turns capabilities and flags into one set of titles and states. The
 * colour functions work as a pair, one choosing a text and the other parsing such texts.
 */
#include "KorvaneApp/CameraScreen/CameraLiveRules.h"

#include <QString>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace korvane {

using CameraPresentation::TapMode;

std::optional<std::string> cameraChoiceNeighbour(const std::string& match,
                                                 const std::vector<std::string>& texts, int offset) {
    for (std::size_t index = 0; index < texts.size(); ++index) {
        if (texts[index] != match) {
            continue;
        }
        // Signed arithmetic, so that index 0 with offset -1 gives -1 and is refused below; in
        // `std::size_t` it would wrap to a huge index.
        const auto wanted = static_cast<std::int64_t>(index) + offset;
        if (wanted < 0 || wanted >= static_cast<std::int64_t>(texts.size())) {
            return std::nullopt;
        }
        return texts[static_cast<std::size_t>(wanted)];
    }
    return std::nullopt;
}

CameraPickAction cameraPickAction(const CameraCapabilities& capabilities, TapMode preference) {
    if (preference == TapMode::whiteBalance && capabilities.clickWb) {
        return CameraPickAction::whiteBalance;
    }
    if (capabilities.afFramePosition) {
        return CameraPickAction::focusPoint;
    }
    if (capabilities.clickWb) {
        return CameraPickAction::whiteBalance;
    }
    return CameraPickAction::none;
}

int cameraTapSegment(const CameraCapabilities& capabilities, TapMode preference) {
    // Follows the same order of choice as `cameraPickAction`, so the marked segment agrees with
    // what a click does. A camera offering neither gets 0, though a click then does nothing.
    return capabilities.clickWb && (preference == TapMode::whiteBalance || !capabilities.afFramePosition) ? 1
                                                                                                          : 0;
}

namespace {

// The bounds are tested before the cast because converting a double outside the target's range is
// undefined. Infinities are caught by the tests, but NaN passes both, so callers must rule it out
// first.
std::int64_t heldToInt(double value) {
    if (value <= std::numeric_limits<int>::min()) {
        return std::numeric_limits<int>::min();
    }
    if (value >= std::numeric_limits<int>::max()) {
        return std::numeric_limits<int>::max();
    }
    return static_cast<std::int64_t>(value);
}

} // namespace

std::int64_t cameraZoomSnap(double sliderValue, std::int64_t min, std::optional<std::int64_t> step) {
    const std::int64_t by = step.value_or(1);
    if (by <= 0 || !std::isfinite(sliderValue)) {
        return heldToInt(std::isfinite(sliderValue) ? std::round(sliderValue) : static_cast<double>(min));
    }
    // With `min` 10 and a step of 5, a slider at 23 is 2.6 steps away, which rounds to 3 and gives
    // 25. Counting from `min` rather than zero keeps the results on the camera's own grid.
    const double steps = std::round((sliderValue - static_cast<double>(min)) / static_cast<double>(by));
    return heldToInt(static_cast<double>(by) * steps + static_cast<double>(min));
}

std::optional<std::int64_t> cameraEventZoom(const CameraValue& value) {
    const std::optional<double> number = value.numberValue();
    if (!number || std::isnan(*number)) {
        return std::nullopt;
    }
    // 12.9 becomes 12 and -12.9 becomes -12.
    return heldToInt(std::trunc(*number));
}

CameraFlickerView CameraFlickerView::of(const CameraCapabilities& capabilities,
                                        const CameraFlickerFlags& flags) {
    CameraFlickerView view;
    // The anti-flicker setting alone is enough to show the group; the detect button then stays
    // hidden within it.
    view.flickerGroup = capabilities.flickerDetection || flags.hasAntiFlicker;
    view.hfGroup = capabilities.hfFlickerDetection;
    view.detectVisible = capabilities.flickerDetection;
    view.detectTitle = flags.detecting ? "Detecting\u2026" : "Detect flicker";
    view.detectEnabled = !flags.detecting;
    view.hfTitle = flags.scanning ? "Cancel scan" : "Detect HF flicker";
    // The button stays live during a scan because it is also the way to cancel it; it is disabled
    // just while a cancel request is out.
    view.hfEnabled = !(flags.scanning && flags.cancelling);
    view.applyEnabled = !flags.scanning;
    view.nudgeVisible = capabilities.hfFlickerTv;
    view.nudgeEnabled = !flags.nudging;
    return view;
}

std::string cameraLevelText(double rollDegrees) {
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", rollDegrees);
    return std::string("Level ") + text + "\u00B0";
}

bool cameraIsLevel(double rollDegrees) {
    // Tests the unrounded roll, so 0.96 counts as level although its badge reads "Level 1.0°".
    return std::fabs(rollDegrees) < 1;
}

QColor cameraColor(const std::string& text) {
    const QString written = QString::fromStdString(text);
    if (written.startsWith(QLatin1Char('#')) && written.size() == 7) {
        bool ok = false;
        const uint rgb = written.mid(1).toUInt(&ok, 16);
        if (ok) {
            return QColor::fromRgbF(static_cast<float>((rgb >> 16) & 0xff) / 255.0f,
                                    static_cast<float>((rgb >> 8) & 0xff) / 255.0f,
                                    static_cast<float>(rgb & 0xff) / 255.0f);
        }
    }
    const auto open = written.indexOf(QLatin1Char('('));
    const auto close = open < 0 ? -1 : written.indexOf(QLatin1Char(')'), open + 1);
    // False when either bracket is absent, since `close` is then -1.
    if (close > open) {
        std::vector<double> numbers;
        for (const QString& piece : written.mid(open + 1, close - open - 1).split(QLatin1Char(','))) {
            bool ok = false;
            const double number = piece.trimmed().toDouble(&ok);
            if (ok) {
                numbers.push_back(number);
            }
        }
        const auto component = [](double value) { return static_cast<float>(std::clamp(value, 0.0, 1.0)); };
        // Pieces that are no number were dropped above, so "rgb(1, 2, 3)" yields three and falls
        // through to white. The first three run from 0 to 255 and alpha from 0 to 1; 300 is held
        // to full.
        if (numbers.size() == 4) {
            return QColor::fromRgbF(component(numbers[0] / 255), component(numbers[1] / 255),
                                    component(numbers[2] / 255), component(numbers[3]));
        }
    }
    return QColor(Qt::white);
}

// A listed status decides the colour whatever `selected` says; selection matters when the status
// is absent or not listed. Every text returned is in a form `cameraColor` reads.
std::string cameraAfFrameColor(const std::optional<std::int64_t>& status, bool selected) {
    if (status) {
        switch (*status) {
        case 1:
            return "#22c55e";
        case 2:
            return "#ef4444";
        case 4:
            return "#38bdf8";
        case 32:
        case 48:
            return "#facc15";
        default:
            break;
        }
    }
    return selected ? "#ffffff" : "rgba(255, 255, 255, 0.6)";
}

} // namespace korvane
