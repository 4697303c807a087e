#pragma once

#include "KorvaneCore/video/VideoMetadata.h"

#include <memory>
#include <optional>
#include <utility>

namespace korvane {

// A video's facts as an item holds them: read as an optional VideoMetadata, held behind one
// pointer that copies of the item share. The facts are larger than the rest of an item, most
// items are photos without any, and every state of a large batch held a copy of them in each of
// its 100,000 items; an item never changes them in place, only sets them anew.
class SharedVideoFacts {
public:
    SharedVideoFacts() = default;
    SharedVideoFacts(std::nullopt_t) {}
    SharedVideoFacts(VideoMetadata facts)
        : facts_(std::make_shared<const VideoMetadata>(std::move(facts))) {}
    SharedVideoFacts(const std::optional<VideoMetadata>& facts) {
        if (facts) {
            facts_ = std::make_shared<const VideoMetadata>(*facts);
        }
    }

    bool has_value() const noexcept { return facts_ != nullptr; }
    explicit operator bool() const noexcept { return has_value(); }
    const VideoMetadata& operator*() const noexcept { return *facts_; }
    const VideoMetadata* operator->() const noexcept { return facts_.get(); }
    // None when there are no facts.
    const VideoMetadata* get() const noexcept { return facts_.get(); }
    void reset() noexcept { facts_.reset(); }

    // By the facts, not by where they are held.
    friend bool operator==(const SharedVideoFacts& a, const SharedVideoFacts& b) {
        return a.facts_ == b.facts_ || (a.facts_ && b.facts_ && *a.facts_ == *b.facts_);
    }
    friend bool operator==(const SharedVideoFacts& a, const std::optional<VideoMetadata>& b) {
        return a.has_value() == b.has_value() && (!b || *a == *b);
    }
    friend bool operator==(const SharedVideoFacts& a, std::nullopt_t) { return !a.has_value(); }

private:
    std::shared_ptr<const VideoMetadata> facts_;
};

} // namespace korvane
