#include "KorvaneApp/Widgets/MapClustering.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>

namespace korvane {

namespace {

constexpr std::uint32_t none = UINT32_MAX;

// The items' indices by display priority, the highest first, ties in the order given. A map has a
// handful of distinct priorities among thousands of pins, so they are counted into buckets rather
// than sorted.
std::vector<std::size_t> priorityOrder(const std::vector<CollisionItem>& items) {
    constexpr std::size_t mostBuckets = 8;
    std::vector<float> priorities;
    for (const CollisionItem& item : items) {
        if (std::find(priorities.begin(), priorities.end(), item.displayPriority) != priorities.end()) {
            continue;
        }
        if (priorities.size() == mostBuckets) {
            std::vector<std::size_t> order(items.size());
            std::iota(order.begin(), order.end(), 0);
            std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
                return items[a].displayPriority > items[b].displayPriority;
            });
            return order;
        }
        priorities.push_back(item.displayPriority);
    }
    std::sort(priorities.begin(), priorities.end(), std::greater<>());
    std::vector<std::size_t> starts(priorities.size() + 1, 0);
    std::vector<std::uint8_t> bucket(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        const auto at = std::find(priorities.begin(), priorities.end(), items[i].displayPriority);
        bucket[i] = static_cast<std::uint8_t>(at - priorities.begin());
        ++starts[bucket[i] + 1];
    }
    std::partial_sum(starts.begin(), starts.end(), starts.begin());
    std::vector<std::size_t> order(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        order[starts[bucket[i]]++] = i;
    }
    return order;
}

// A placed group as the tests read it: its first member, whose circle it keeps.
struct Head {
    double x = std::numeric_limits<double>::infinity();
    double y = 0;
    double radius = 0;
    int identifier = 0;
    std::uint32_t group = none;
};

// The placed groups by square cells at least twice the largest radius wide, so two circles that
// touch lie in the same or neighbouring cells. A cell holds its first two groups itself (an empty
// place lies at infinity, so testing it finds nothing) and any more in a list: groups that may
// cluster stand a circle apart, so a cell rarely holds more, and whether two circles touch is
// tested without a branch that cannot be guessed. The grid spans the items' extent, at most `most`
// cells each way; beyond that (a selected pin held far off screen) positions are clamped to its
// edge cells, which keeps neighbours neighbours, so nothing that touches is missed.
class Grid {
public:
    static constexpr long most = 512;

    struct Cell {
        Head heads[2];
        std::uint32_t more = none; // into `more_`, each naming the next
    };

    Grid(const std::vector<CollisionItem>& items, double cell)
        : perCell_(1 / cell) {
        double minX = 0, maxX = 0, minY = 0, maxY = 0;
        bool any = false;
        for (const CollisionItem& item : items) {
            const QPointF& p = item.position;
            if (!std::isfinite(p.x()) || !std::isfinite(p.y())) {
                continue;
            }
            minX = any ? std::min(minX, p.x()) : p.x();
            maxX = any ? std::max(maxX, p.x()) : p.x();
            minY = any ? std::min(minY, p.y()) : p.y();
            maxY = any ? std::max(maxY, p.y()) : p.y();
            any = true;
        }
        // Too wide: the window is centred on the middle item, where the crowd is.
        if ((maxX - minX) * perCell_ >= most || (maxY - minY) * perCell_ >= most) {
            std::vector<double> xs, ys;
            for (const CollisionItem& item : items) {
                if (std::isfinite(item.position.x()) && std::isfinite(item.position.y())) {
                    xs.push_back(item.position.x());
                    ys.push_back(item.position.y());
                }
            }
            auto middle = [](std::vector<double>& values) {
                std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
                return values[values.size() / 2];
            };
            const double half = cell * (most / 2);
            const double mx = middle(xs), my = middle(ys);
            minX = std::max(minX, mx - half);
            maxX = std::min(maxX, mx + half);
            minY = std::max(minY, my - half);
            maxY = std::min(maxY, my + half);
        }
        originX_ = minX;
        originY_ = minY;
        columns_ = std::clamp(static_cast<long>((maxX - minX) * perCell_) + 1, 1L, most);
        rows_ = std::clamp(static_cast<long>((maxY - minY) * perCell_) + 1, 1L, most);
        // With a border of empty cells, every cell has all eight neighbours.
        stride_ = columns_ + 2;
        cells_.resize(static_cast<std::size_t>(stride_ * (rows_ + 2)));
    }

    // Truncated, not floored: what lies before the window is clamped to its first cell either way.
    // Bounded before the conversion, which a position far beyond any long would make undefined.
    long column(double x) const { return cellOf((x - originX_) * perCell_, columns_); }
    long row(double y) const { return cellOf((y - originY_) * perCell_, rows_); }
    // The cell and its neighbours: rows `stride()` apart.
    const Cell* around(long column, long row) const {
        return &cells_[static_cast<std::size_t>(row * stride_ + column)];
    }
    long stride() const { return stride_; }
    const Head& more(std::uint32_t at) const { return more_[at].head; }
    std::uint32_t next(std::uint32_t at) const { return more_[at].next; }

    void add(long column, long row, const Head& head) {
        Cell& cell = cells_[static_cast<std::size_t>((row + 1) * stride_ + column + 1)];
        for (Head& place : cell.heads) {
            if (place.group == none) {
                place = head;
                return;
            }
        }
        more_.push_back({head, cell.more});
        cell.more = static_cast<std::uint32_t>(more_.size() - 1);
    }

private:
    static long cellOf(double offset, long count) {
        return static_cast<long>(std::clamp(offset, 0.0, static_cast<double>(count - 1)));
    }
    struct More {
        Head head;
        std::uint32_t next;
    };
    double perCell_;
    double originX_ = 0;
    double originY_ = 0;
    long columns_ = 1;
    long rows_ = 1;
    long stride_ = 3;
    std::vector<Cell> cells_;
    std::vector<More> more_;
};

} // namespace

CollisionResult resolveCollisions(const std::vector<CollisionItem>& items) {
    CollisionResult result;
    const std::vector<std::size_t> order = priorityOrder(items);
    double largest = 1;
    for (const auto& item : items) {
        if (std::isfinite(item.radius)) {
            largest = std::max(largest, item.radius);
        }
    }
    Grid grid(items, 2 * largest);
    // Identifiers as numbers (0: none), so that a test against a group compares two integers.
    std::vector<std::string_view> identifiers{std::string_view()};
    std::string_view last;
    int lastNumber = 0;
    auto numberOf = [&](std::string_view identifier) {
        // Items of one kind mostly come together, often with their text in one place.
        if (identifier.data() == last.data() && identifier.size() == last.size()) {
            return lastNumber;
        }
        last = identifier;
        for (std::size_t i = 0; i < identifiers.size(); ++i) {
            if (identifiers[i] == identifier) {
                return lastNumber = static_cast<int>(i);
            }
        }
        identifiers.push_back(identifier);
        return lastNumber = static_cast<int>(identifiers.size() - 1);
    };
    // The group of every item placed, members gathered once all are placed.
    std::vector<std::uint32_t> groupOf(items.size(), none);
    std::vector<std::size_t> sizes;
    for (std::size_t index : order) {
        const CollisionItem& item = items[index];
        const double x = item.position.x(), y = item.position.y();
        if (!std::isfinite(x) || !std::isfinite(y)) {
            result.hidden.push_back(index);
            continue;
        }
        const int identifier = numberOf(item.clusteringIdentifier);
        const bool mayJoin = identifier != 0;
        const long column = grid.column(x), row = grid.row(y);
        // The first placed of the groups it overlaps (the most important, wherever the cells
        // lie), of those it may join and of the others: the lowest number.
        std::uint32_t overlapping = none;
        std::uint32_t joinable = none;
        auto test = [&](const Head& head) {
            const double dx = head.x - x, dy = head.y - y, reach = head.radius + item.radius;
            const bool touches = dx * dx + dy * dy < reach * reach;
            const bool joins = touches & mayJoin & (head.identifier == identifier);
            joinable = std::min(joinable, joins ? head.group : none);
            overlapping = std::min(overlapping, (touches & !joins) ? head.group : none);
        };
        const Grid::Cell* top = grid.around(column, row);
        for (long r = 0; r < 3; ++r) {
            for (const Grid::Cell* cell = top + r * grid.stride(); cell != top + r * grid.stride() + 3;
                 ++cell) {
                test(cell->heads[0]);
                test(cell->heads[1]);
                for (std::uint32_t at = cell->more; at != none; at = grid.next(at)) {
                    test(grid.more(at));
                }
            }
        }
        if (joinable != none) {
            groupOf[index] = joinable;
            ++sizes[joinable];
        } else if (overlapping != none && item.displayPriority < CollisionItem::required && identifier == 0) {
            result.hidden.push_back(index);
        } else {
            const auto group = static_cast<std::uint32_t>(sizes.size());
            grid.add(column, row, {x, y, item.radius, identifier, group});
            groupOf[index] = group;
            sizes.push_back(1);
        }
    }
    result.groups.resize(sizes.size());
    for (std::size_t g = 0; g < sizes.size(); ++g) {
        result.groups[g].members.reserve(sizes[g]);
    }
    // In the order they were placed: the head first, then the members by priority.
    for (std::size_t index : order) {
        if (groupOf[index] != none) {
            result.groups[groupOf[index]].members.push_back(index);
        }
    }
    return result;
}

} // namespace korvane
