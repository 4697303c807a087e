#pragma once

#include "KorvaneApp/Library/PhotoHistogram.h"

#include <QPointF>
#include <QRectF>
#include <cstddef>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

// The histograms of the pictures seen, by picture address, for every histogram view of the
// process: 120 of them, the oldest stored going first. GUI thread only.
class HistogramCache {
public:
    static constexpr std::size_t limit = 120;
    static HistogramCache& shared();

    const PhotoHistogram* find(const std::string& key) const;
    void store(const std::string& key, PhotoHistogram histogram);
    std::size_t size() const { return entries_.size(); }
    void clear();

private:
    std::map<std::string, PhotoHistogram> entries_;
    std::deque<std::string> order_;
};

// The points of one bin list in the plot rectangle (y grows upward from `plot.bottom()` in the
// drawing's unflipped sense, given here as `baseline` and `height`): x spread evenly from left to
// right, y the square root of the value times the height; none below two bins.
std::vector<QPointF> histogramCurve(const std::vector<double>& values, double left, double width,
                                    double baseline, double height);

} // namespace korvane
