#include "Imaging/PictureLimits.h"

namespace korvane {

ByteBudget& PictureLimits::decodingBudget() {
    // Never destroyed: a decode on a worker thread may still end while the process exits.
    static auto* budget = new ByteBudget(decodingCapacity);
    return *budget;
}

} // namespace korvane
