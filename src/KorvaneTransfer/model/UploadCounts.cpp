/*
 * Looks counts up without adding entries, so reading a status cannot change how two tables
 * compare.
 */
#include "KorvaneTransfer/model/UploadCounts.h"

namespace korvane {

int UploadCounts::count(UploadItemStatus status) const {
    const auto found = storage_.find(status);
    return found == storage_.end() ? 0 : found->second;
}

void UploadCounts::setCount(UploadItemStatus status, int count) {
    storage_[status] = count;
}

UploadCounts operator+(const UploadCounts& a, const UploadCounts& b) {
    UploadCounts sum;
    for (UploadItemStatus status : allCases<UploadItemStatus>()) {
        // Sums of 0 are written too, so two empty tables add up to one unequal to either.
        sum.setCount(status, a.count(status) + b.count(status));
    }
    return sum;
}

} // namespace korvane
