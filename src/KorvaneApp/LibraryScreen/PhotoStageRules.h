#pragma once

#include <optional>
#include <utility>

namespace korvane {

// How the stage zooms: between 1× (the picture fitted to the visible area) and 6×.
struct StageZoom {
    static constexpr double minimum = 1.0;
    static constexpr double maximum = 6.0;
    // Above this the picture counts as zoomed: it pans, and Esc or a double-click fits it again.
    static constexpr double zoomedAbove = 1.01;
    static constexpr double doubleClickTarget = 2.5;

    static double clamp(double magnification);
    // A wheel turn with the zoom modifier held: precise (trackpad) deltas count a hundredth, a
    // mouse wheel's steps a tenth each.
    static double afterWheel(double magnification, double delta, bool precise);
    // Where a double-click goes: back to fitted when zoomed, else in to 2.5×.
    static double toggleTarget(double magnification);
    static bool zoomed(double magnification) { return magnification > zoomedAbove; }
};

// The pixel size (long side) of the full-size picture that the visible area needs at this zoom, in
// the remote pictures' steps of 256 from 256 to 4096.
int stageNeededFullSize(double scale, double width, double height, double magnification);

// The full-size requests of one photo. It only ever asks for more: a request at the size already
// asked for, or a smaller one, is not made again, and an empty answer lets the next check ask again.
class StageFullSizeRequests {
public:
    // The size to request now, or none when the last request already covers `needed`.
    std::optional<int> request(int needed);
    // The load of `size` came back empty.
    void failed(int size);
    void reset() { loaded_.reset(); }
    std::optional<int> loaded() const { return loaded_; }

private:
    std::optional<int> loaded_;
};

enum class StagePictureQuality { none = 0, preview = 1, full = 2 };

// Whether an arriving picture may take the place of the one showing: never one of a lower quality
// (a preview never replaces a full-size picture), and never a full-size picture of fewer pixels on
// its long side than the full-size picture showing, so a slow small load that ends after a larger
// one never makes the picture worse.
bool stagePictureReplaces(StagePictureQuality incoming, std::pair<int, int> incomingPixels,
                          StagePictureQuality current, std::optional<std::pair<int, int>> currentPixels);

// The picture's layout in a view of `width` × `height`: the box it is fitted into (sides swapped
// for a quarter turn) and the fitted size of the picture in it (the box without a picture size).
struct StagePictureFit {
    double boxWidth = 0;
    double boxHeight = 0;
    double fittedWidth = 0;
    double fittedHeight = 0;
    bool operator==(const StagePictureFit&) const = default;
};
StagePictureFit stagePictureFit(double width, double height, int rotation,
                                std::optional<std::pair<int, int>> pictureSize);

// The scroll origin along one axis: the proposed one, except that a document smaller than the
// visible length is centred.
double stageCentredOrigin(double proposed, double documentLength, double visibleLength);

// The scroll origin that keeps the document point under `at` (a point of the visible area) in place
// when the magnification changes from `from` to `to`, kept within the document.
double stageOriginZoomedAt(double origin, double at, double from, double to, double visibleLength);

} // namespace korvane
