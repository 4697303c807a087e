/*
 * Holds the result of a change as a kind and two id sets. The public constructor works the kind
 * out from an answer, while the named factories state it directly. Outside a partial result the
 * sets stay empty, so changedIds() and refusedIds() need the requested ids to answer.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

namespace korvane {

// The verdict on a request that changed items of a journey.
class JourneyChangeOutcome {
public:
    enum class Kind { partial, done, refused };

    JourneyChangeOutcome(const std::set<std::int64_t>& requested, std::optional<std::int64_t> changedCount,
                         const std::vector<std::int64_t>& failedIds);
    // The sets are kept as given; nothing checks that they are disjoint or cover the request.
    static JourneyChangeOutcome partial(std::set<std::int64_t> changed, std::set<std::int64_t> refused) {
        return JourneyChangeOutcome(Kind::partial, std::move(changed), std::move(refused));
    }
    static JourneyChangeOutcome done() { return JourneyChangeOutcome(Kind::done, {}, {}); }
    static JourneyChangeOutcome refusedAll() { return JourneyChangeOutcome(Kind::refused, {}, {}); }

    Kind kind() const noexcept { return kind_; }
    // The items that changed, and those to keep selected, of the ones asked for.
    std::set<std::int64_t> changedIds(const std::set<std::int64_t>& requested) const;
    std::set<std::int64_t> refusedIds(const std::set<std::int64_t>& requested) const;
    // Goes by the kind alone, so a partial outcome counts as changed without its set being looked
    // at.
    bool changedAny() const noexcept { return kind_ != Kind::refused; }

    // Two done outcomes are equal even when they came from different requests, since the requested
    // ids are not stored.
    bool operator==(const JourneyChangeOutcome&) const = default;

private:
    JourneyChangeOutcome(Kind kind, std::set<std::int64_t> changed, std::set<std::int64_t> refused)
        : kind_(kind)
        , changed_(std::move(changed))
        , refused_(std::move(refused)) {}
    Kind kind_;
    // Filled for Kind::partial only, as is refused_.
    std::set<std::int64_t> changed_;
    std::set<std::int64_t> refused_;
};

} // namespace korvane
