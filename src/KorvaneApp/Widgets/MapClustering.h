#pragma once

#include <QPointF>
#include <cstddef>
#include <string_view>
#include <vector>

namespace korvane {

// One annotation as the collision rules see it: where its view stands on screen, the radius of
// its circle, how much it matters (`required` and above is always shown) and the identifier of the
// clusters it may join (empty: it never clusters). The identifier is only looked at during the
// call, so it may point into the view it came from.
struct CollisionItem {
    static constexpr float required = 1000;

    QPointF position;
    double radius = 0;
    float displayPriority = 0;
    std::string_view clusteringIdentifier;
};

// What is drawn: single items, clusters of several items that share an identifier, and the items
// hidden because a more important one stands on them.
struct CollisionResult {
    struct Group {
        // Indices into the items, the most important first; the group stands where it stands.
        std::vector<std::size_t> members;
        bool isCluster() const { return members.size() > 1; }
    };
    std::vector<Group> groups;
    std::vector<std::size_t> hidden;
};

// Circle collisions by screen distance, decided in order of display priority (ties in the order
// given): an item whose circle overlaps no group already placed starts a group; one that overlaps
// groups with its own non-empty clustering identifier joins the first placed of them; one that may
// cluster but overlaps only groups it cannot join (a selected pin's, another kind's) starts a group
// of its own beside them, as does a required one: what clusters is counted, so it is never dropped
// from sight. Only an item that neither clusters nor is required is hidden by what it overlaps. A
// cluster keeps the circle of its first member. The result depends only on where the items stand
// from one another, not on where the screen's origin lies, so panning alone never regroups pins.
// Runs in about linear time for items of similar radii: a map calls it on every frame.
CollisionResult resolveCollisions(const std::vector<CollisionItem>& items);

} // namespace korvane
