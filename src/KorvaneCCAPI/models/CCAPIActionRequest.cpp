#include "KorvaneCCAPI/models/CCAPIActionRequest.h"

namespace korvane {

OrderedJSON CCAPIActionRequest::encodeJSON() const {
    return CCAPIObjectWriter().put("action", action).take();
}

} // namespace korvane
