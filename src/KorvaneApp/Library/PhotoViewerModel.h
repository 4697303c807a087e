#pragma once

#include "KorvaneApp/Library/PhotoSummary.h"
#include "KorvaneApp/Runtime/ScreenRoute.h"
#include "Observation/Observable.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace korvane {

// Where a request to show one photo lands: among the loaded photos, not loaded yet, or nowhere.
struct PhotoRouteMatch {
    enum class Kind { inLibrary, notLoaded, invalid };
    Kind kind = Kind::invalid;
    std::int64_t id = 0;

    static PhotoRouteMatch inLibrary(std::int64_t id) { return {Kind::inLibrary, id}; }
    static PhotoRouteMatch notLoaded(std::int64_t id) { return {Kind::notLoaded, id}; }
    static PhotoRouteMatch invalid() { return {Kind::invalid, 0}; }
    bool operator==(const PhotoRouteMatch&) const = default;
};

// The photo viewer's position, on the GUI thread: which photo shows, in which list, its
// neighbours, and when to ask its owner for more. It never copies the list: it reads the owner's
// current one on every question, so pages that arrive while it is open show at once.
class PhotoViewerModel {
public:
    using Sequence = std::function<std::vector<PhotoSummary>()>;
    using Total = std::function<std::optional<std::int64_t>()>;
    using NearEnd = std::function<void()>;

    // A viewer over the owner's list.
    PhotoViewerModel(std::int64_t currentID, Sequence sequence, Total total, NearEnd nearEnd);
    // A viewer of one photo that is not in the loaded list; it never asks for more.
    explicit PhotoViewerModel(PhotoSummary photo);

    std::int64_t currentID() const { return currentID_.get(); }
    const std::optional<PhotoSummary>& standalone() const { return standalone_.get(); }

    std::vector<PhotoSummary> photos() const;
    std::optional<PhotoSummary> current() const;
    bool hasNext() const;
    // The current photo's place counted from 1, and the count the list will have.
    std::optional<std::pair<std::int64_t, std::int64_t>> position() const;
    void step(int offset);
    void select(std::int64_t id);
    // The current photo and up to `radius` neighbours on each side, kept at 2 × radius + 1 near
    // the ends.
    std::vector<PhotoSummary> window(int radius) const;

    // How a photo route reads against the loaded photos; none for no route or one of another kind.
    static std::optional<PhotoRouteMatch> resolvePhotoRoute(const std::optional<ScreenRoute>& route,
                                                            const std::vector<PhotoSummary>& photos);

private:
    std::optional<std::size_t> indexIn(const std::vector<PhotoSummary>& list) const;
    void checkNearEnd();

    Observable<std::int64_t> currentID_;
    Observable<std::optional<PhotoSummary>> standalone_;
    Sequence sequence_;
    Total total_;
    NearEnd nearEnd_;
    std::optional<std::size_t> lastIndex_;
};

} // namespace korvane
