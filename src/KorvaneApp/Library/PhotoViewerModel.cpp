/*
 * Tracks the shown photo by id and looks its index up afresh in the list, since the owner may
 * change that list between calls. Moving goes through select, which stores the id, remembers the
 * index and then tells the owner when the end is close. The remembered index serves only when the
 * id is no longer in the list. A standalone photo replaces the owner's list with a list of one.
 */
#include "KorvaneApp/Library/PhotoViewerModel.h"

#include "Text/Text.h"

#include <algorithm>
#include <charconv>

namespace korvane {

PhotoViewerModel::PhotoViewerModel(std::int64_t currentID, Sequence sequence, Total total, NearEnd nearEnd)
    : currentID_(currentID)
    , sequence_(std::move(sequence))
    , total_(std::move(total))
    , nearEnd_(std::move(nearEnd)) {
    // The owner's functions already run during construction, nearEnd among them if the photo is
    // close to the end, so they must be callable by then.
    lastIndex_ = indexIn(photos());
    checkNearEnd();
}

PhotoViewerModel::PhotoViewerModel(PhotoSummary photo)
    : currentID_(photo.id)
    , sequence_([photo] { return std::vector<PhotoSummary>{photo}; })
    , total_([] { return std::nullopt; })
    , nearEnd_([] {})
    , lastIndex_(0) {
    checkNearEnd();
    standalone_.set(std::move(photo));
}

std::vector<PhotoSummary> PhotoViewerModel::photos() const {
    if (const auto& single = standalone_.get()) {
        return {*single};
    }
    return sequence_();
}

std::optional<std::size_t> PhotoViewerModel::indexIn(const std::vector<PhotoSummary>& list) const {
    const std::int64_t id = currentID_.get();
    const auto found =
        std::find_if(list.begin(), list.end(), [id](const PhotoSummary& p) { return p.id == id; });
    if (found == list.end()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(found - list.begin());
}

std::optional<PhotoSummary> PhotoViewerModel::current() const {
    const auto list = photos();
    if (list.empty()) {
        return std::nullopt;
    }
    if (const auto i = indexIn(list)) {
        return list[*i];
    }
    // The photo left the list (archived, filtered out): the one that took its place, or the last.
    if (lastIndex_) {
        return list[std::min(*lastIndex_, list.size() - 1)];
    }
    return std::nullopt;
}

bool PhotoViewerModel::hasNext() const {
    const auto list = photos();
    const auto i = indexIn(list);
    return i && *i + 1 < list.size();
}

std::optional<std::pair<std::int64_t, std::int64_t>> PhotoViewerModel::position() const {
    const auto list = photos();
    std::optional<std::int64_t> total;
    // With at most one photo at hand, the total decides whether a count is worth showing; below 2
    // or unknown there is none.
    if (standalone_.get() || list.size() <= 1) {
        total = total_();
        if (!total || *total < 2) {
            return std::nullopt;
        }
    }
    const auto i = indexIn(list);
    if (!i) {
        return std::nullopt;
    }
    if (!total) {
        total = total_();
    }
    const auto count = static_cast<std::int64_t>(list.size());
    // The total may lag behind the list, so the larger wins: the third of 40 loaded photos reads 3
    // of 500 with a total of 500, but 3 of 40 with a total of 30.
    return std::pair{static_cast<std::int64_t>(*i) + 1, total ? std::max(count, *total) : count};
}

void PhotoViewerModel::step(int offset) {
    const auto list = photos();
    const auto i = indexIn(list);
    if (!i) {
        return;
    }
    // Signed arithmetic lets a step back from index 0 become -1 and be refused; the position does
    // not wrap round.
    const auto j = static_cast<std::int64_t>(*i) + offset;
    if (j >= 0 && j < static_cast<std::int64_t>(list.size())) {
        select(list[static_cast<std::size_t>(j)].id);
    }
}

void PhotoViewerModel::select(std::int64_t id) {
    if (id == currentID_.get()) {
        return;
    }
    // The id is set before the lookups below, as both read it. An id not in the list is accepted
    // too, and lastIndex_ then keeps its former value.
    currentID_.set(id);
    if (const auto i = indexIn(photos())) {
        lastIndex_ = i;
    }
    checkNearEnd();
}

// Runs on each change of photo, so the owner can be told several times about the same end.
void PhotoViewerModel::checkNearEnd() {
    if (standalone_.get()) {
        return;
    }
    const auto list = photos();
    const auto i = indexIn(list);
    // One of the last four: the owner decides whether a page can be loaded.
    if (i && *i + 4 >= list.size()) {
        nearEnd_();
    }
}

std::vector<PhotoSummary> PhotoViewerModel::window(int radius) const {
    const auto list = photos();
    const auto i = indexIn(list);
    if (!i) {
        if (auto shown = current()) {
            return {*std::move(shown)};
        }
        return {};
    }
    const std::int64_t r = std::max(radius, 0);
    const std::int64_t count = static_cast<std::int64_t>(list.size());
    const std::int64_t size = 2 * r + 1;
    std::int64_t start = std::max<std::int64_t>(0, static_cast<std::int64_t>(*i) - r);
    const std::int64_t end = std::min(start + size, count);
    // Pulls the start back when the end was cut off: with 10 photos, radius 2 and index 9, the
    // range 7 to 10 widens to 5 to 10. A shorter list is returned whole.
    start = std::max<std::int64_t>(0, end - size);
    return {list.begin() + start, list.begin() + end};
}

std::optional<PhotoRouteMatch> PhotoViewerModel::resolvePhotoRoute(const std::optional<ScreenRoute>& route,
                                                                   const std::vector<PhotoSummary>& photos) {
    if (!route || route->kind != ScreenRoute::Kind::photo) {
        return std::nullopt;
    }
    std::string_view text = Text::trimmingSpacesAndTabs(route->id);
    if (text.empty()) {
        return PhotoRouteMatch::invalid();
    }
    // from_chars takes no leading plus, so the sign is removed by hand. It does take a minus,
    // hence the second look at the front below, which turns away "+-5". Requiring the parse to
    // reach the end refuses "42a", and a number too big for 64 bits comes back as an error.
    bool negative = false;
    if (text.front() == '+' || text.front() == '-') {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    std::int64_t id = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
    if (text.empty() || text.front() == '-' || error != std::errc() || end != text.data() + text.size() ||
        negative || id <= 0) {
        return PhotoRouteMatch::invalid();
    }
    const bool loaded =
        std::any_of(photos.begin(), photos.end(), [id](const PhotoSummary& p) { return p.id == id; });
    return loaded ? PhotoRouteMatch::inLibrary(id) : PhotoRouteMatch::notLoaded(id);
}

} // namespace korvane
