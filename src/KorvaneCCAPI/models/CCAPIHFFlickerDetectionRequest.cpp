#include "KorvaneCCAPI/models/CCAPIHFFlickerDetectionRequest.h"

namespace korvane {

OrderedJSON CCAPIHFFlickerDetectionRequest::encodeJSON() const {
    return CCAPIObjectWriter().put("action", action).putIfPresent("apply_result", applyResult).take();
}

} // namespace korvane
