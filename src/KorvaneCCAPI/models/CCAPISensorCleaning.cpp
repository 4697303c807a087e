#include "KorvaneCCAPI/models/CCAPISensorCleaning.h"

#include "KorvaneCCAPI/models/CCAPIFieldTable.h"

namespace korvane {

namespace {

constexpr auto sensorCleaningFields = CCAPIFieldTable<CCAPISensorCleaning>("CCAPISensorCleaning")
                                          .required("autopoweroff", &CCAPISensorCleaning::autopoweroff);

} // namespace

CCAPISensorCleaning CCAPISensorCleaning::decodeJSON(const JSONValue& json) {
    return sensorCleaningFields.decode(json);
}

OrderedJSON CCAPISensorCleaning::encodeJSON() const {
    return sensorCleaningFields.encode(*this);
}

} // namespace korvane
