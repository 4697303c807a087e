/*
 * Decides which map items stand alone, which merge into a cluster and which are hidden. Items are
 * placed one by one from the highest display priority down, and each is tested only against the
 * first member, or head, of the groups already placed. A grid of cells limits that test to nearby
 * groups. The result holds indices into the given items, with groups in the order they were
 * placed.
 */
#include "KorvaneApp/Kit/MapClustering.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>
#include <unordered_map>

namespace korvane {

namespace {

struct CellKey {
    long long x;
    long long y;
    bool operator==(const CellKey&) const = default;
};
struct CellHash {
    std::size_t operator()(const CellKey& k) const noexcept {
        // Two cells with the same hash cost only time, since the map still compares both
        // coordinates.
        return std::hash<long long>()(k.x * 73856093LL ^ k.y * 19349663LL);
    }
};

} // namespace

CollisionResult resolveCollisions(const std::vector<CollisionItem>& items) {
    CollisionResult result;
    std::vector<std::size_t> order(items.size());
    std::iota(order.begin(), order.end(), 0);
    // A stable sort keeps items of equal priority in their given order, so the same input gives
    // the same groups.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return items[a].displayPriority > items[b].displayPriority;
    });
    // Starting at 1 keeps the cell size above zero, as positions are divided by it.
    double largest = 1;
    for (const auto& item : items)
        if (std::isfinite(item.radius))
            largest = std::max(largest, item.radius);
    // Placed groups by grid cell of twice the largest radius: two circles that touch lie in the
    // same or a neighbouring cell.
    const double cell = 2 * largest;
    std::unordered_map<CellKey, std::vector<std::size_t>, CellHash> grid;
    auto cellOf = [&](const QPointF& p) {
        return CellKey{static_cast<long long>(std::floor(p.x() / cell)),
                       static_cast<long long>(std::floor(p.y() / cell))};
    };
    for (std::size_t index : order) {
        const CollisionItem& item = items[index];
        // Must come before cellOf: converting an infinite or NaN value to an integer is undefined.
        if (!std::isfinite(item.position.x()) || !std::isfinite(item.position.y())) {
            result.hidden.push_back(index);
            continue;
        }
        const CellKey at = cellOf(item.position);
        std::optional<std::size_t> overlapping;
        std::optional<std::size_t> joinable;
        for (long long dx = -1; dx <= 1 && !joinable; ++dx) {
            for (long long dy = -1; dy <= 1 && !joinable; ++dy) {
                auto found = grid.find({at.x + dx, at.y + dy});
                if (found == grid.end())
                    continue;
                for (std::size_t g : found->second) {
                    const CollisionItem& head = items[result.groups[g].members.front()];
                    const QPointF d = head.position - item.position;
                    const double reach = head.radius + item.radius;
                    // Compares squares to spare a root. Circles that just touch stay apart: radii
                    // 18 and 8 at a distance of 26 give 676 >= 676.
                    if (QPointF::dotProduct(d, d) >= reach * reach)
                        continue;
                    if (!item.clusteringIdentifier.empty() &&
                        head.clusteringIdentifier == item.clusteringIdentifier) {
                        // The nearest placed group of lowest index would do as well; the first
                        // found keeps the rule simple and the result stable.
                        joinable = g;
                        // Leaves this cell's list, and the conditions on joinable then end both
                        // outer loops. A group to join wins over an overlap found earlier.
                        break;
                    }
                    if (!overlapping || g < *overlapping)
                        overlapping = g;
                }
            }
        }
        if (joinable) {
            // A joined item isn't entered in the grid, so a group's reach doesn't grow. With radii
            // of 10 and a head at x = 0, an item at 15 joins, but one at 30 doesn't, though it
            // overlaps the item at 15.
            result.groups[*joinable].members.push_back(index);
        } else if (overlapping && item.displayPriority < CollisionItem::required &&
                   item.clusteringIdentifier.empty()) {
            // Only an item below the required priority and without a clustering identifier gives
            // way. One with an identifier but no matching group starts its own, even on top of
            // another.
            result.hidden.push_back(index);
        } else {
            // The size is read before the group is added, so it is the new group's index.
            grid[at].push_back(result.groups.size());
            result.groups.push_back({{index}});
        }
    }
    return result;
}

} // namespace korvane
