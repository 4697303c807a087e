#include "KorvaneCCAPI/models/CCAPIActionRequest.h"

#include "KorvaneCCAPI/models/CCAPIFieldTable.h"

namespace korvane {

namespace {

constexpr auto actionRequestFields =
    CCAPIFieldTable<CCAPIActionRequest>("CCAPIActionRequest").required("action", &CCAPIActionRequest::action);

} // namespace

OrderedJSON CCAPIActionRequest::encodeJSON() const {
    return actionRequestFields.encode(*this);
}

} // namespace korvane
