#include "KorvaneCCAPI/models/CCAPILiveViewStart.h"

#include "KorvaneCCAPI/models/CCAPIFieldTable.h"

namespace korvane {

namespace {

constexpr auto liveViewStartFields = CCAPIFieldTable<CCAPILiveViewStart>("CCAPILiveViewStart")
                                         .required("liveviewsize", &CCAPILiveViewStart::liveviewsize)
                                         .required("cameradisplay", &CCAPILiveViewStart::cameradisplay);

} // namespace

OrderedJSON CCAPILiveViewStart::encodeJSON() const {
    return liveViewStartFields.encode(*this);
}

} // namespace korvane
