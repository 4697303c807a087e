/*
 * Keeps histograms by key and turns bin values into curve points. In the cache, entries_ holds the
 * histograms and order_ their keys from oldest to newest store; store and clear change both
 * together, so each key stands once in each.
 */
#include "KorvaneApp/LibraryScreen/PhotoHistogramViewRules.h"

#include <algorithm>
#include <cmath>

namespace korvane {

HistogramCache& HistogramCache::shared() {
    static HistogramCache cache;
    return cache;
}

// The pointer holds until its entry is evicted or cleared. Finding an entry does not make it
// newer.
const PhotoHistogram* HistogramCache::find(const std::string& key) const {
    const auto found = entries_.find(key);
    return found == entries_.end() ? nullptr : &found->second;
}

void HistogramCache::store(const std::string& key, PhotoHistogram histogram) {
    const bool known = entries_.contains(key);
    entries_.insert_or_assign(key, std::move(histogram));
    if (known) {
        // Without this the key would stand twice, and its older place would evict the fresh entry.
        std::erase(order_, key);
    }
    order_.push_back(key);
    while (order_.size() > limit) {
        entries_.erase(order_.front());
        order_.pop_front();
    }
}

void HistogramCache::clear() {
    entries_.clear();
    order_.clear();
}

std::vector<QPointF> histogramCurve(const std::vector<double>& values, double left, double width,
                                    double baseline, double height) {
    std::vector<QPointF> points;
    const std::size_t n = values.size();
    if (n < 2) {
        return points;
    }
    points.reserve(n);
    const double step = width / static_cast<double>(n - 1);
    for (std::size_t i = 0; i < n; ++i) {
        // Clamping alone would let NaN through. The root lifts low bins: 0.04 reaches 0.2 of the
        // height.
        const double v = std::isfinite(values[i]) ? std::clamp(values[i], 0.0, 1.0) : 0.0;
        points.emplace_back(left + static_cast<double>(i) * step, baseline + std::sqrt(v) * height);
    }
    return points;
}

} // namespace korvane
