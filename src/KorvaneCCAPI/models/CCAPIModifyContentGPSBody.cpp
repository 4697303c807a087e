#include "KorvaneCCAPI/models/CCAPIModifyContentGPSBody.h"

namespace korvane {

OrderedJSON CCAPIModifyContentGPSBody::encodeJSON() const {
    return CCAPIObjectWriter().put("action", action).put("gps", gps).take();
}

} // namespace korvane
