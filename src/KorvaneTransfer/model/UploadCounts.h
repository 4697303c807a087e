#pragma once

#include "KorvaneHome/upload/UploadItemStatus.h"

#include <map>

namespace korvane {

// How many items a queue holds per status. A status that was never written has no entry and
// reads 0; an entry, once written, stays (0 included), and equality compares the entries, so a
// table with an entry of 0 differs from one without it.
class UploadCounts {
public:
    UploadCounts() = default;

    int count(UploadItemStatus status) const;
    void setCount(UploadItemStatus status, int count);

    // An entry for each of the eight statuses, the sum of both readings.
    friend UploadCounts operator+(const UploadCounts& a, const UploadCounts& b);
    bool operator==(const UploadCounts&) const = default;

private:
    std::map<UploadItemStatus, int> storage_;
};

} // namespace korvane
