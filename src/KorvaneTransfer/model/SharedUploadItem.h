#pragma once

#include "KorvaneTransfer/model/UploadItem.h"

#include <memory>
#include <utility>

namespace korvane {

// An item as a reader that lists it keeps it: the very object the queue state holds (see
// `UploadItems::shared`), not a copy. A list of a finished batch of thousands of files kept a
// copy of every item, texts and all, beside the state's own for as long as it was shown. Never
// changed in place: a changed item is a new one. Compared by the item, not by where it is held.
class SharedUploadItem {
public:
    SharedUploadItem()
        : item_(std::make_shared<const UploadItem>()) {}
    SharedUploadItem(std::shared_ptr<const UploadItem> item)
        : item_(item ? std::move(item) : std::make_shared<const UploadItem>()) {}
    // A copy of `item`, held by this alone.
    SharedUploadItem(UploadItem item)
        : item_(std::make_shared<const UploadItem>(std::move(item))) {}

    const UploadItem& operator*() const noexcept { return *item_; }
    const UploadItem* operator->() const noexcept { return item_.get(); }
    // Whether this holds the very object given (not only an equal one).
    bool holds(const UploadItem* item) const noexcept { return item_.get() == item; }

    friend bool operator==(const SharedUploadItem& a, const SharedUploadItem& b) {
        return a.item_ == b.item_ || *a.item_ == *b.item_;
    }

private:
    std::shared_ptr<const UploadItem> item_;
};

} // namespace korvane
